#pragma once

#include <QFrame>

class QLabel;

// The two headline totals under a report list: a label in small type over its value in large
// bold type, one pair at the left (may be empty) and one at the right.
class CardTotalizadores : public QFrame {
    Q_OBJECT
public:
    explicit CardTotalizadores(QWidget* parent = nullptr);
    void setValores(const QString& leftLabel, const QString& leftValue, const QString& rightLabel, const QString& rightValue);
    QLabel* leftValue() const { return leftValue_; }
    QLabel* rightValue() const { return rightValue_; }
    QLabel* leftLabel() const { return leftLabel_; }
    QLabel* rightLabel() const { return rightLabel_; }

private:
    QLabel* leftLabel_;
    QLabel* leftValue_;
    QLabel* rightLabel_;
    QLabel* rightValue_;
};

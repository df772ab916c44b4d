#pragma once

#include <QWidget>

class QLabel;

// The first screen of every start: opens the database while telling the operator so.
class InicializacaoPage : public QWidget {
    Q_OBJECT
public:
    explicit InicializacaoPage(QWidget* parent = nullptr);
    QString statusText() const;

private:
    void start();
    QLabel* status_ = nullptr;
};

#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// A switch before its title, with an optional subtitle under the title.
class SwitchLinhaWidget : public QWidget {
    Q_OBJECT
public:
    SwitchLinhaWidget(const QString& titulo, const QString& subtitulo = QString(), QWidget* parent = nullptr);
    QCheckBox* check() const { return check_; }
    QLabel* subtitulo() const { return subtitulo_; }
    bool isChecked() const;
    // Sets the state without reporting a change.
    void setCheckedQuietly(bool on);

signals:
    void toggled(bool on);

private:
    QCheckBox* check_;
    QLabel* subtitulo_ = nullptr;
};

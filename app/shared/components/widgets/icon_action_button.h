#pragma once

#include <functional>

#include <QColor>
#include <QPushButton>

// A bordered list-tile button: a large icon, a title in capitals and a subtitle. Without an
// action it closes the dialog it sits in with no result.
class IconActionButton : public QPushButton {
    Q_OBJECT
public:
    IconActionButton(const QString& titulo, const QString& subtitulo, const QString& icone, std::function<void()> acao,
                     const QColor& corIcone, const QColor& corBorda, QWidget* parent = nullptr);

    QString titulo() const { return titulo_; }
    QString subtitulo() const { return subtitulo_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString titulo_;
    QString subtitulo_;
    QString icone_;
    QColor corIcone_;
    QColor corBorda_;
};

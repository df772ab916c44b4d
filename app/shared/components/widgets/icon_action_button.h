#pragma once

#include <functional>

#include <QColor>
#include <QIcon>
#include <QPushButton>

// A bordered list-tile button: a large icon, a title in capitals and a subtitle. Without an
// action it closes the dialog it sits in with no result.
class IconActionButton : public QPushButton {
    Q_OBJECT
public:
    IconActionButton(const QString& titulo, const QString& subtitulo, const QIcon& icone, std::function<void()> acao,
                     const QColor& corIcone, const QColor& corBorda, QWidget* parent = nullptr);

    QString titulo() const { return titulo_; }
    // The icon of `nome` when the icon set draws it here, else the one of `reserva`.
    static QIcon iconeOu(const QString& nome, int reserva, const QColor& cor);
    QString subtitulo() const { return subtitulo_; }
    QSize sizeHint() const override;
    // Narrow dialogs shrink the entry; the subtitle wraps and the entry grows taller.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString titulo_;
    QString subtitulo_;
    QIcon icone_;
    QColor corIcone_;
    QColor corBorda_;
};

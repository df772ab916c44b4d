#pragma once

#include <vector>

#include <QFont>
#include <QHash>
#include <memory>
#include <QLabel>
#include <QWidget>

#include "shared/components/menu/menu_item.h"

class QVBoxLayout;

// A text with the search terms highlighted in the primary colour, wrapped at words. Its line
// breaks are laid out once per width; new terms only change the highlights.
class MenuTextWidget : public QWidget {
    Q_OBJECT
public:
    MenuTextWidget(const QString& text, const QStringList& termos, QWidget* parent = nullptr);
    ~MenuTextWidget() override;
    // The look: pixel size, weight, colour.
    void setEstilo(int pixelSize, QFont::Weight weight, const QColor& color);
    void setTermos(const QStringList& termos);
    QString text() const { return texto_; }
    std::vector<MenuMatch> getMatches() const { return MenuText::matchesDobrado(dobrado_, termosDobrados_); }
    std::vector<MenuSpan> spans() const { return MenuText::spans(texto_, getMatches()); }
    // The ranges drawn highlighted now.
    const std::vector<MenuMatch>& shown() const { return shown_; }
    static QColor highlightColor();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void layoutFor(int width) const;
    int larguraNatural() const;
    QFont font_;
    mutable QHash<int, int> alturas_;
    mutable int larguraNatural_ = -1;
    QString texto_;
    QString dobrado_;
    QStringList termosDobrados_;
    std::vector<MenuMatch> shown_;
    QColor color_;
    mutable std::unique_ptr<class QTextLayout> layout_;
    mutable int layoutWidth_ = -1;
    mutable int layoutHeight_ = 0;
};

// "habilitado" beside an entry: a pill with a check and the word from 350 px, the check alone below.
class MenuItemHabilitadoWidget : public QWidget {
    Q_OBJECT
public:
    explicit MenuItemHabilitadoWidget(QWidget* parent = nullptr);
    bool compacto() const { return compacto_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static constexpr int kLarguraMinima = 350;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void avaliar();
    bool compacto_ = false;
};

namespace menu {

// The tile of one menu entry.
class MenuItemWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString key;
        QIcon icon;
        QString title;
        std::optional<QStringList> subTitles;
        QStringList termos;
        bool visible = true;
        std::function<QCoro::Task<void>()> onTap;
        std::function<QWidget*(QWidget*)> trailing;
    };
    explicit MenuItemWidget(Options options, QWidget* parent = nullptr);
    void setTermos(const QStringList& termos);
    bool hasIcon() const { return !options_.icon.isNull(); }
    MenuTextWidget* titleWidget() const { return title_; }
    MenuTextWidget* subTitleWidget() const { return subTitle_; }
    QWidget* trailingWidget() const { return trailing_; }
    // Runs the tap; a failure goes to the application's error log.
    void tap();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    // Its pieces are placed by hand: a card of hundreds of tiles lays out in one pass.
    void dispor();
    int larguraTexto(int width) const;
    Options options_;
    QLabel* icon_ = nullptr;
    MenuTextWidget* title_ = nullptr;
    MenuTextWidget* subTitle_ = nullptr;
    QWidget* trailing_ = nullptr;
    mutable int hfwLargura_ = -1;
    mutable int hfwAltura_ = 0;
};

}  // namespace menu

// One card of a menu: the title and the visible entries with lines between them.
class MenuGrupoWidget : public QWidget {
    Q_OBJECT
public:
    MenuGrupoWidget(MenuGrupo grupo, const QStringList& termos, QWidget* parent = nullptr);
    // The visible entries, in order.
    std::vector<const MenuItem*> list() const;
    // New search terms: only the highlights change.
    void setTermos(const QStringList& termos);
    // Entries shown or hidden again (same entries, in the same order): tiles are kept.
    void setVisiveis(const std::vector<bool>& visiveis);
    const MenuGrupo& grupo() const { return grupo_; }
    MenuTextWidget* titleWidget() const { return title_; }
    std::vector<menu::MenuItemWidget*> tiles() const { return tiles_; }
    // The line under the tile at `index`, null for the last visible one.
    QWidget* divisorApos(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void atualizarVisibilidade();
    // The card's rows are placed by hand, from heights each tile keeps per width: no box layout
    // of hundreds of items to run again at each keystroke.
    int alturaCartao(int width) const;
    void dispor();
    MenuGrupo grupo_;
    QStringList termos_;
    QWidget* box_ = nullptr;
    MenuTextWidget* title_ = nullptr;
    std::vector<menu::MenuItemWidget*> tiles_;
    std::vector<QWidget*> divisores_;
};

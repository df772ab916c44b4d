#pragma once

#include <functional>

#include <QFrame>
#include <QString>

class ButtonWidget;
class ProdutoStore;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// What the stock-count screens share: their lists of rows and the product texts they show.
namespace balanco_widgets {

// A scrolling list whose rows go into `itens` (kept above a final stretch).
QScrollArea* listaRolavel(QVBoxLayout*& itens);
// Takes every row out; each is deleted later, since it may hold the button whose click led here.
void limparLinhas(QVBoxLayout* itens);
// Appends a row, after a divider when it is not the first.
void adicionarLinha(QVBoxLayout* itens, QWidget* linha);
// "<group> - <subgroup>", empty texts for missing ones.
QString grupoSubgrupo(const ProdutoStore& p);
QString unidade(const ProdutoStore& p);
// A full-width button in place of `anterior` (deleted later) in `layout`: with no action it is
// the disabled style, which never reacts.
ButtonWidget* trocarBotao(ButtonWidget* anterior, QWidget* onde, const QString& texto, const QString& key, std::function<void()> acao,
                          int estilo);
// A row that acts on a click, Enter or Space; focusable for the keyboard.
class LinhaClicavel : public QFrame {
public:
    LinhaClicavel(const QString& nome, std::function<void()> acao);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void()> acao_;
};

}  // namespace balanco_widgets

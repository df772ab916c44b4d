#pragma once

// Typing, keys and lookups the road tests drive the real window with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "component_test.h"
#include "modules/produto/components/button_add_item_widget.h"
#include "modules/produto/pages/cadastro/components/produto_codigos_barras_expanded.h"
#include "modules/produto/pages/cadastro/components/tutorial_cadastro_automatico.h"
#include "modules/produto/pages/produto_cadastro_page.h"
#include "shared/components/dialogs/modal_route.h"

namespace road {

// A fresh install's first product form shows the automatic registration's tutorial once; the
// owner finishes it with Enter.
inline void concluirTutorialCadastroAutomatico()
{
    TutorialCadastroAutomatico* t = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (t = qobject_cast<TutorialCadastroAutomatico*>(ModalRoute::top())) != nullptr; }, 5000));
    QTest::keyClick(t, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }, 5000));
}

// Clears the field and types the text one key event per character, as a keyboard would.
inline void limparEDigitar(QLineEdit* e, const QString& texto)
{
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    for (const QChar ch : texto) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(e, &press);
    }
}

inline QLineEdit* campo(QWidget* pagina, const QString& nome)
{
    if (!pagina) return nullptr;
    for (QLineEdit* e : pagina->findChildren<QLineEdit*>())
        if (e->objectName() == nome) return e;
    return nullptr;
}

inline QWidget* foco()
{
    QWidget* f = QApplication::focusWidget();
    return f ? f : (ModalRoute::top() ? static_cast<QWidget*>(ModalRoute::top()) : nullptr);
}

inline void tecla(QWidget* alvo, int k, const QString& texto = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &release);
    settle();
}

inline QStringList textos(QWidget* raiz)
{
    QStringList out;
    if (!raiz) return out;
    for (auto* l : raiz->findChildren<QLabel*>())
        if (l->isVisibleTo(raiz) && !l->text().isEmpty()) out << l->text();
    return out;
}

// A barcode added to the product form through its dialog's keypad, as a scanner types it.
inline void adicionarCodigoBarras(ProdutoCadastroPage* formulario, const QString& codigo)
{
    ASSERT_NE(formulario, nullptr);
    formulario->codigosBarras()->adicionarButton()->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("AdicionarCodigoBarrasDialog"); }));
    settle();
    QWidget* teclado = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Teclado codigo barras"));
    ASSERT_NE(teclado, nullptr);
    QTest::keyClicks(teclado, codigo);
    QTest::keyClick(teclado, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    settle();
}

}  // namespace road

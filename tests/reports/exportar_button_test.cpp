/*
 * Drives the export button with mouse and keyboard in a small window. One button unfolds into a
 * PDF and a CSV action, and the callbacks append to a list, so a test can see which one ran and
 * how often. The last test also checks that focus follows the unfolding and that the hidden button
 * frees its room.
 */
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "shared/components/widgets/exportar_button_widget.h"

namespace {

// The callbacks capture this, so an instance has to stay where it was built. The layout gives the
// window ownership of the button.
struct Tela {
    QWidget janela;
    ExportarButtonWidget* botao;
    QStringList chamadas;

    Tela()
    {
        auto* layout = new QVBoxLayout(&janela);
        auto* corpo = new QLabel(QStringLiteral("Relatório de vendas"));
        corpo->setAlignment(Qt::AlignCenter);
        // The stretch hands spare height to the label, which the last test measures.
        layout->addWidget(corpo, 1);
        botao = new ExportarButtonWidget([this] { chamadas << QStringLiteral("pdf"); }, [this] { chamadas << QStringLiteral("csv"); });
        layout->addWidget(botao, 0, Qt::AlignRight | Qt::AlignBottom);
        janela.resize(400, 480);
        janela.show();
        janela.activateWindow();
        QApplication::processEvents();
    }
};

TEST(ExportarButtonWidgetTest, UnfoldsIntoTheTwoExportsByMouse)
{
    Tela t;
    EXPECT_EQ(t.botao->botao()->toolTip(), QStringLiteral("Exportar relatório"));
    EXPECT_FALSE(t.botao->pdf()->isVisible());
    QTest::mouseClick(t.botao->botao(), Qt::LeftButton);
    ASSERT_TRUE(t.botao->pdf()->isVisible());
    EXPECT_EQ(t.botao->pdf()->text(), QStringLiteral("Exportar para PDF"));
    EXPECT_EQ(t.botao->csv()->text(), QStringLiteral("Exportar para CSV"));
    // The actions stand above the button.
    EXPECT_LT(t.botao->csv()->mapTo(&t.janela, QPoint()).y(), t.botao->botao()->mapTo(&t.janela, QPoint()).y());
    // Choosing an action runs it once and folds the button again.
    QTest::mouseClick(t.botao->pdf(), Qt::LeftButton);
    EXPECT_EQ(t.chamadas, QStringList{QStringLiteral("pdf")});
    EXPECT_FALSE(t.botao->aberto());

    if (const QByteArray dir = qgetenv("REPORTS_SHOT_DIR"); !dir.isEmpty()) {
        t.botao->setAberto(true);
        for (const QSize s : {QSize(400, 480), QSize(1280, 720)}) {
            t.janela.resize(s);
            QApplication::processEvents();
            t.janela.grab().save(QStringLiteral("%1/exportar_%2.png").arg(QString::fromLocal8Bit(dir)).arg(s.width()));
        }
    }
}

// Opening moves focus to the first action, Tab goes to the second, and choosing returns focus to
// the button, so no mouse is needed.
TEST(ExportarButtonWidgetTest, KeyboardAloneAndHiddenTakesNoSpace)
{
    Tela t;
    t.botao->botao()->setFocus();
    QTest::keyClick(t.botao->botao(), Qt::Key_Space);
    ASSERT_TRUE(t.botao->aberto());
    EXPECT_TRUE(t.botao->pdf()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(t.botao->csv()->hasFocus());
    QTest::keyClick(t.botao->csv(), Qt::Key_Space);
    EXPECT_EQ(t.chamadas, QStringList{QStringLiteral("csv")});
    EXPECT_FALSE(t.botao->aberto());
    EXPECT_TRUE(t.botao->botao()->hasFocus());

    QTest::keyClick(t.botao->botao(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(t.botao->aberto());

    t.botao->hide();
    QApplication::processEvents();
    const QMargins m = t.janela.layout()->contentsMargins();
    // A layout counts a hidden widget as an empty item, so the label gets the full height less the
    // margins.
    EXPECT_TRUE(t.janela.layout()->itemAt(1)->isEmpty());
    EXPECT_EQ(t.janela.layout()->itemAt(0)->widget()->height(), t.janela.height() - m.top() - m.bottom());
}

}  // namespace

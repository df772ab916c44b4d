/*
 * Exercises the sharing and export flows from the choice of mode to the saved file, the opened
 * document or the download link. Most cases run in a work directory with scripted dialogs, URL
 * opener and uploader, all reached through one ShareServices: mode SO leads to a local copy or
 * viewer, mode AWS to the uploader and its link. Exports are coroutines, so the tests drive them
 * by processing events until they end. The last group shows the real desktop widgets and checks
 * that they suspend the caller instead of running a nested event loop.
 */
#include <QDir>
#include <QCoreApplication>
#include <QDomDocument>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <zip.h>

#include "platform_fakes.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"
#include "shared/utils/export_utils.h"
#include "shared/utils/temp_directory.h"
#include "work_dir_test.h"

using namespace platform_test;

namespace {

// Runs an export to its end and rethrows its error (a failed task would leave waitFor's loop running).
void concluir(QCoro::Task<void> task)
{
    std::exception_ptr erro;
    bool fim = false;
    // The lambda captures nothing on purpose: a coroutine keeps its parameters in its own frame,
    // whereas captures stay in the lambda object. The two references stay valid because concluir
    // does not return before fim is set.
    auto driver = [](QCoro::Task<void> t, std::exception_ptr& e, bool& f) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        // Reached after success and failure alike; if an error skipped it, the loop below would
        // wait forever.
        f = true;
    };
    // A QCoro task starts running at once, so an export that never suspends has already set fim
    // here and the loop is not entered.
    auto rodando = driver(std::move(task), erro, fim);
    while (!fim) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (erro) std::rethrow_exception(erro);
}

class ShareTest : public test_support::WorkDirTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the files below are written to paths inside the work
        // directory it looks after.
        WorkDirTest::SetUp();
        for (const char* n : {"a.pdf", "b.pdf", "c.pdf"}) {
            const QString p = pathOf(QString::fromLatin1(n));
            // Each file holds its own name, so comparing contents also shows that the right file
            // was copied.
            writeFile(p, QByteArray("conteudo de ") + n);
            files << p;
        }
    }

    // Turns the outcome into text, so that one comparison covers both an expected message and an
    // expected success. Exceptions other than AppException pass through and fail the test.
    template <typename F>
    static QString messageOf(F&& f)
    {
        try {
            f();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    FakeShareUi ui;
    FakeUrlOpener urls;
    FakeUploader uploader;
    // Refers to the three fakes above, so they must be declared before it; share in turn is built
    // from it. What a test changes in a fake afterwards is seen by the code under test.
    ShareServices services{ui, urls, uploader};
    SharePluginFilePicker share{services};
    QStringList files;
};

TEST_F(ShareTest, EmptyListReturnsNothingAndAsksNothing)
{
    // The empty list is answered before the mode is asked, so no dialog opens for nothing.
    EXPECT_FALSE(share.shareFiles({}, QStringLiteral("x")).has_value());
    EXPECT_EQ(ui.modeQuestions, 0);
}

TEST_F(ShareTest, WithoutAWindowTheChoiceCannotBeAsked)
{
    ui.context = false;
    EXPECT_EQ(messageOf([&] { share.shareFiles({files[0]}, QStringLiteral("x")); }),
              QStringLiteral("Não foi possível solicitar o modo de compartilhamento."));
}

TEST_F(ShareTest, DismissedChoiceReturnsNothing)
{
    // Dismissing the choice of mode gives no response at all, unlike cancelling the save dialog
    // later, which gives a response that has a mode but no location.
    ui.modes = {std::nullopt};
    EXPECT_FALSE(share.shareFiles({files[0]}, QStringLiteral("x")).has_value());
    EXPECT_EQ(ui.modeQuestions, 1);
}

TEST_F(ShareTest, SavingOneFileProposesItsOwnNameAndCopiesIt)
{
    const QString target = pathOf(QStringLiteral("destino/salvo.pdf"));
    QDir().mkpath(pathOf(QStringLiteral("destino")));
    ui.savePaths = {target};
    // With a single file the document name plays no part in saving: the proposal is a.pdf, and no
    // archive named after the document is made.
    const auto r = share.shareFiles({files[0]}, QStringLiteral("Negociação 12"), EnumSharingMode::SO);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->mode, EnumSharingMode::SO);
    EXPECT_EQ(r->location, target);
    EXPECT_EQ(ui.modeQuestions, 0) << "a given mode is not asked";
    EXPECT_EQ(ui.saveTitles, QStringList{QStringLiteral("Selecione o local de destino")});
    EXPECT_EQ(ui.proposedNames, QStringList{QStringLiteral("a.pdf")});
    EXPECT_EQ(readFile(target), readFile(files[0]));
    EXPECT_FALSE(QFile::exists(getCustomTemporaryDirectory() + QStringLiteral("Negociação 12.zip")));
}

TEST_F(ShareTest, SavingSeveralFilesProposesTheArchiveOfTheName)
{
    const QString target = pathOf(QStringLiteral("todos.zip"));
    ui.modes = {EnumSharingMode::SO};
    ui.savePaths = {target};
    const auto r = share.shareFiles(files, QStringLiteral("QR Codes"));
    EXPECT_EQ(ui.proposedNames, QStringList{QStringLiteral("QR Codes.zip")});
    ASSERT_TRUE(r && r->location == target);
    // The archive is built in the temporary directory and stays there after the copy, which is why
    // the two can be compared.
    EXPECT_EQ(readFile(target), readFile(getCustomTemporaryDirectory() + QStringLiteral("QR Codes.zip")));
    EXPECT_TRUE(uploader.calls.isEmpty());
}

TEST_F(ShareTest, CancelledSaveDialogIsAResponseWithoutLocation)
{
    // No save path is queued, so the fake answers with an empty string, as a cancelled dialog
    // does.
    ui.modes = {EnumSharingMode::SO};
    const auto r = share.shareFiles({files[0]}, QStringLiteral("x"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->mode, EnumSharingMode::SO);
    EXPECT_FALSE(r->location.has_value());
}

TEST_F(ShareTest, DownloadLinkIsShownOnlyWhenTheUploadGaveOne)
{
    uploader.link = QStringLiteral("https://bucket/1/a.pdf");
    auto r = share.shareFiles(files, QStringLiteral("Relatório"), EnumSharingMode::AWS);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->mode, EnumSharingMode::AWS);
    EXPECT_EQ(r->location, uploader.link);
    // The three files reach the uploader in one call, in their order and not packed into an
    // archive.
    EXPECT_EQ(uploader.calls, QList<QStringList>{files});
    EXPECT_EQ(ui.linksShown, QStringList{*uploader.link});
    EXPECT_EQ(ui.documentsShown, QStringList{QStringLiteral("Relatório")});

    // Second half: the upload gives no link. The response still names the mode, and linksShown
    // keeps the single entry from the first half.
    uploader.link.reset();
    r = share.shareFiles({files[0]}, QStringLiteral("Relatório"), EnumSharingMode::AWS);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->location.has_value());
    EXPECT_EQ(ui.linksShown.size(), 1) << "no dialog for a failed upload";
}

TEST_F(ShareTest, XmlIsWrittenUnindentedToTheSameFileEachTime)
{
    // One answer for each of the two exports below.
    ui.modes = {EnumSharingMode::SO, EnumSharingMode::SO};
    for (const char* motivo : {"primeiro", "segundo"}) {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("NFe"));
        QDomElement inf = doc.createElement(QStringLiteral("infNFe"));
        inf.setAttribute(QStringLiteral("motivo"), QString::fromLatin1(motivo));
        inf.appendChild(doc.createTextNode(QStringLiteral("ação")));
        root.appendChild(inf);
        doc.appendChild(root);
        QCoro::waitFor(XmlUtils::shareXML(root, share));
    }
    const QString path = getCustomTemporaryDirectory() + QStringLiteral("nota_fiscal_rejeitada.xml");
    // Only the second reason is left, so the file is replaced and not appended to. The exact
    // comparison also rules out indentation, a trailing line break and an XML declaration, and
    // checks that the accents are written as UTF-8.
    EXPECT_EQ(QString::fromUtf8(readFile(path)), QStringLiteral("<NFe><infNFe motivo=\"segundo\">ação</infNFe></NFe>"));
    EXPECT_EQ(ui.proposedNames, (QStringList{QStringLiteral("nota_fiscal_rejeitada.xml"),
                                             QStringLiteral("nota_fiscal_rejeitada.xml")}));
}

TEST_F(ShareTest, TextExportCopiesToThePickedFolderOrDoesNothing)
{
    QDir().mkpath(pathOf(QStringLiteral("pendrive")));
    // Three runs are scripted: a mode with the folder picker cancelled, a mode with a folder
    // picked, and the mode itself dismissed. The empty first folder is the cancelled picker.
    ui.modes = {EnumSharingMode::SO, EnumSharingMode::SO, std::nullopt};
    ui.folders = {QString(), pathOf(QStringLiteral("pendrive"))};

    concluir(TxtUtils::exportar(files[0], QStringLiteral("ITENSMGV.TXT"), services));  // picker cancelled
    EXPECT_TRUE(ui.filesSaved.isEmpty());
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("pendrive/ITENSMGV.TXT"))));

    // An older file of the same name is put there first, to show that the export replaces it.
    writeFile(pathOf(QStringLiteral("pendrive/ITENSMGV.TXT")), "velho");
    concluir(TxtUtils::exportar(files[0], QStringLiteral("ITENSMGV.TXT"), services));
    EXPECT_EQ(readFile(pathOf(QStringLiteral("pendrive/ITENSMGV.TXT"))), readFile(files[0]));
    EXPECT_EQ(ui.filesSaved, QStringList{pathOf(QStringLiteral("pendrive/ITENSMGV.TXT"))});

    concluir(TxtUtils::exportar(files[0], QStringLiteral("ITENSMGV.TXT"), services));  // choice dismissed
    // Still two: the third run ended at the choice of mode and never reached the folder picker.
    EXPECT_EQ(ui.folderQuestions, 2);
}

TEST_F(ShareTest, ExportFailuresCarryTheirMessages)
{
    // Setup is kept apart from run because the fakes are reset between cases; the answers must be
    // queued after the reset and before the export.
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::function<void()> run;
        QString message;
    };
    // The upload cases need no more than the mode, since the fixture's uploader has no link by
    // default. The expected texts differ between the text and PDF exports when there is no window,
    // so each is spelled out.
    const std::vector<Case> cases = {
        {"text without window", [&] { ui.context = false; },
         [&] { concluir(TxtUtils::exportar(files[0], QStringLiteral("a.txt"), services)); },
         QStringLiteral("Não foi possível obter o contexto para solicitação do modo de compartilhamento.")},
        {"pdf without window", [&] { ui.context = false; },
         [&] { concluir(PdfUtils::exportar(files[0], QStringLiteral("a"), services)); },
         QStringLiteral("Não foi possível solicitar o modo de compartilhamento.")},
        {"text upload without link", [&] { ui.modes = {EnumSharingMode::AWS}; },
         [&] { concluir(TxtUtils::exportar(files[0], QStringLiteral("a.txt"), services)); },
         QStringLiteral("Não foi possível gerar o link de download.")},
        {"pdf upload without link", [&] { ui.modes = {EnumSharingMode::AWS}; },
         [&] { concluir(PdfUtils::exportar(files[0], QStringLiteral("a"), services)); },
         QStringLiteral("Não foi possível gerar o link de download.")},
    };
    for (const Case& c : cases) {
        // Assigned in place, not replaced by another object: services goes on referring to this
        // same ui. The reset drops answers left over from the previous case.
        ui = FakeShareUi();
        urls.result = true;
        c.setup();
        EXPECT_EQ(messageOf(c.run), c.message) << c.what;
    }
}

TEST_F(ShareTest, PdfIsOpenedInPlaceOrSharedByLink)
{
    ui.modes = {EnumSharingMode::SO, EnumSharingMode::AWS};
    concluir(PdfUtils::exportar(files[0], QStringLiteral("Fechamento"), services));
    ASSERT_EQ(urls.opened.size(), 1);
    // The generated file itself is opened, as a file URL, with no save dialog on the way.
    EXPECT_EQ(urls.opened[0], QUrl::fromLocalFile(files[0]));
    EXPECT_TRUE(ui.savePaths.empty() && ui.saveTitles.isEmpty()) << "no copy is made";

    uploader.link = QStringLiteral("https://bucket/a.pdf");
    // The second queued mode is AWS: the document name, not the file's, goes to the uploader, and
    // the link it returns is shown.
    concluir(PdfUtils::exportar(files[0], QStringLiteral("Fechamento"), services));
    EXPECT_EQ(uploader.names, QStringList{QStringLiteral("Fechamento")});
    EXPECT_EQ(ui.linksShown, QStringList{QStringLiteral("https://bucket/a.pdf")});
}

// No PDF viewer on the desktop: "Salvar como" is offered, and the operator is told where the file
// is: where it was saved, or a copy with the document's name beside the generated one.
TEST_F(ShareTest, PdfWithoutViewerIsOfferedSaveAsAndSaysWhereItIs)
{
    const QString destino = QDir(workDir()).filePath(QStringLiteral("salvo.pdf"));
    ui.modes = {EnumSharingMode::SO, EnumSharingMode::SO};
    // A refusing opener stands for a desktop with no viewer. Two modes but only one save path are
    // queued, so the second export below finds the save dialog cancelled.
    urls.result = false;
    ui.savePaths = {destino};
    EXPECT_EQ(messageOf([&] { concluir(PdfUtils::exportar(files[0], QStringLiteral("Fechamento"), services)); }), QStringLiteral("<no error>"));
    EXPECT_EQ(ui.saveTitles, QStringList{QStringLiteral("Salvar como")});
    // The proposal comes from the document name here, unlike in shareFiles, which proposes the
    // file's own name a.pdf.
    EXPECT_EQ(ui.proposedNames, QStringList{QStringLiteral("Fechamento.pdf")});
    EXPECT_EQ(ui.filesSaved, QStringList{destino});
    EXPECT_EQ(readFile(destino), readFile(files[0]));

    // Declined: the copy named after the document, next to the generated file.
    EXPECT_EQ(messageOf([&] { concluir(PdfUtils::exportar(files[0], QStringLiteral("Fechamento"), services)); }), QStringLiteral("<no error>"));
    // Asserted rather than expected, because the next lines index the second entry.
    ASSERT_EQ(ui.filesSaved.size(), 2);
    EXPECT_EQ(QFileInfo(ui.filesSaved[1]).fileName(), QStringLiteral("Fechamento.pdf"));
    EXPECT_EQ(readFile(ui.filesSaved[1]), readFile(files[0]));
}

TEST_F(ShareTest, OnlyWebAddressesAreOpened)
{
    OpenUrlUtils::open(QStringLiteral("https://quelvo.com.br/ajuda"), services);
    ASSERT_EQ(urls.opened.size(), 1);
    // None of these is a complete web address: other schemes, a drive letter where a scheme would
    // stand, a scheme with no host.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "C:\\Windows\\calc.exe", "https://", ""})
        EXPECT_THROW(OpenUrlUtils::open(QString::fromLatin1(bad), services), AppException) << bad;
    // The count has not moved, so the addresses were rejected before the opener was called.
    EXPECT_EQ(urls.opened.size(), 1);
    // An accepted address that the opener fails to open must also be reported, not passed over in
    // silence.
    urls.result = false;
    EXPECT_THROW(OpenUrlUtils::open(QStringLiteral("https://quelvo.com.br"), services), AppException);
}

}  // namespace

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "shared/components/dialogs/desktop_share_ui.h"
#include "shared/components/dialogs/modal_route.h"

namespace {

TEST(DesktopShareUi, SnackBarOpensTheSavedFile)
{
    QWidget host;
    host.resize(800, 500);
    host.setStyleSheet(QStringLiteral("background: #F4F6FA;"));
    host.show();
    // The fake only records the address, so the file shown on the card does not have to exist.
    FakeUrlOpener urls;
    QWidget* card = SnackBarOpenFile::show(&host, QStringLiteral("/tmp/relatorio.pdf"), urls);
    ASSERT_NE(card->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(card->findChild<QLabel*>()->text(), QStringLiteral("Arquivo salvo com sucesso."));
    EXPECT_LE(card->width(), 410);
    // QRect::right() is left + width - 1, so a margin of 16 pixels in a host 800 wide puts the
    // card's last column at 783.
    EXPECT_EQ(card->geometry().right(), 800 - 16 - 1);
    host.grab().save(QDir::temp().filePath(QStringLiteral("snackbar_open_file.png")));
    auto* abrir = card->findChild<QPushButton*>();
    ASSERT_TRUE(abrir && abrir->text() == QStringLiteral("ABRIR"));
    abrir->click();
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/relatorio.pdf"))});
}

TEST(DesktopShareUi, ChoiceOfModeAnswersEachButtonAndDismissalWithoutALoopOfItsOwn)
{
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    const struct {
        const char* button;  // nullptr: dismissed
        std::optional<EnumSharingMode> mode;
    } cases[] = {{"Compartilhar", EnumSharingMode::SO}, {"Link de download", EnumSharingMode::AWS}, {nullptr, std::nullopt}};
    for (const auto& c : cases) {
        // Taken before the question goes up; a nested QEventLoop would raise the level, and the
        // check below would see it.
        const int nivel = QThread::currentThread()->loopLevel();
        QCoro::Task<std::optional<EnumSharingMode>> escolha = ChooseShareDialog::awaitChoice(&janela);
        // The question is up and the caller is suspended, with no nested loop running.
        EXPECT_FALSE(escolha.isReady());
        EXPECT_EQ(QThread::currentThread()->loopLevel(), nivel);
        auto* layer = janela.findChild<QWidget*>(QStringLiteral("chooseShareDialog"));
        ASSERT_NE(layer, nullptr);
        // One picture is enough, so it is taken only in the first case, while the dialog is still
        // up.
        if (c.mode == EnumSharingMode::SO) janela.grab().save(QDir::temp().filePath(QStringLiteral("choose_share_dialog.png")));
        if (c.button) {
            for (auto* b : layer->findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(c.button)) b->click();
        } else {
            // The cast relies on the layer found by this object name being a ModalRoute; change
            // the two together.
            static_cast<ModalRoute*>(layer)->tapOutside();
        }
        // The answer may arrive only after further events, such as the dialog's closing, so events
        // are processed for up to 3 seconds. Once the task is ready, waitFor just hands over its
        // value.
        ASSERT_TRUE(QTest::qWaitFor([&] { return escolha.isReady(); }, 3000)) << (c.button ? c.button : "dismissed");
        EXPECT_EQ(QCoro::waitFor(std::move(escolha)), c.mode) << (c.button ? c.button : "dismissed");
    }
}

TEST(DesktopShareUi, BlockingQuestionsRefuseInsteadOfRunningALoop)
{
    // Answering these in place would need a nested loop, so the desktop version throws. Callers
    // have to use the awaited forms, such as awaitShareMode in the next test.
    DesktopShareUi ui;
    EXPECT_THROW(ui.chooseShareMode(), AppException);
    EXPECT_THROW(ui.getSaveFileName(QStringLiteral("t"), QStringLiteral("a.pdf")), AppException);
    EXPECT_THROW(ui.getExistingDirectory(), AppException);
    EXPECT_THROW(ui.showDownloadLink(QStringLiteral("https://x"), QStringLiteral("n")), AppException);
}

// The process-wide services, which the export and share flows take, ask the desktop dialogs:
// the blocking question refuses, and the awaited one goes up over the main window.
TEST(DesktopShareUi, TheProcessServicesAskTheDesktopDialogs)
{
    // Taken before any window is created here: the services find the main window when asked, not
    // when they are built.
    IShareUi& ui = defaultShareServices().ui;
    EXPECT_THROW(ui.chooseShareMode(), AppException);
    QMainWindow janela;
    janela.resize(600, 400);
    janela.show();
    EXPECT_TRUE(ui.hasContext());
    // The awaited form puts its dialog over the main window and returns at once, with the task
    // still pending.
    QCoro::Task<std::optional<EnumSharingMode>> escolha = ui.awaitShareMode();
    EXPECT_FALSE(escolha.isReady());
    auto* layer = janela.findChild<QWidget*>(QStringLiteral("chooseShareDialog"));
    ASSERT_NE(layer, nullptr);
    for (auto* b : layer->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Link de download")) b->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return escolha.isReady(); }, 3000));
    EXPECT_EQ(QCoro::waitFor(std::move(escolha)), EnumSharingMode::AWS);
}

}  // namespace

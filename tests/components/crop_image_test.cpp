/*
 * Checks the image cropping page and its codec, from bytes on disk to the list handed back on
 * closing. Pictures are generated in memory, written to the test's work directory and offered
 * through a scripted picker, so no file dialog opens. The codec tests call static functions
 * directly. The page tests open a widget on the shared host, wait for the controller to be ready,
 * act through buttons, thumbnails or the crop view, and then read the controller, the top dialog
 * or the recorded close. Most page steps finish on the event loop, so a test has to wait for a
 * state before asserting on it.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>

#include "component_test.h"
#include "shared/components/camera/crop_image_codec.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/camera/crop_view.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"

namespace {

// QBuffer writes straight into the byte array, so the encoded bytes are already in place when save
// returns.
QByteArray codificar(const QImage& img, const char* formato)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato);
    return out;
}

// Noise does not compress: a picture of a few hundred pixels is well above 25 KiB.
QImage ruido(QSize s)
{
    QImage img(s, QImage::Format_RGB32);
    // The fixed seed gives the same noise on each run, so encoded sizes and pixels are repeatable.
    QRandomGenerator g(42);
    for (int y = 0; y < s.height(); ++y) {
        auto* linha = reinterpret_cast<quint32*>(img.scanLine(y));
        // Format_RGB32 expects the top byte to be 0xFF; the mask keeps 24 random bits for the
        // colours below it.
        for (int x = 0; x < s.width(); ++x) linha[x] = 0xFF000000u | (g.generate() & 0xFFFFFFu);
    }
    return img;
}

// The reflected CRC-32 that PNG chunks carry, computed bit by bit. A decoder may reject a header
// with a wrong checksum before it looks at the dimensions, so the oversized picture needs a
// correct one.
quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data) {
        // The cast stops a negative char from being sign-extended into the upper 24 bits.
        c ^= quint8(ch);
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A PNG header that claims 60000 x 60000 pixels, padded past 25 KiB.
QByteArray pngGigante()
{
    QByteArray ihdr("IHDR");
    // PNG stores integers with the high byte first: 60000 is 0x0000EA60 and becomes 00 00 EA 60.
    auto be = [](quint32 v) {
        QByteArray b(4, 0);
        b[0] = char(v >> 24), b[1] = char(v >> 16), b[2] = char(v >> 8), b[3] = char(v);
        return b;
    };
    // The explicit length of 5 is needed because the literal contains zero bytes and would
    // otherwise end at the first one. At 4 bytes a pixel, these dimensions would need 14.4 GB.
    ihdr += be(60000) + be(60000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // The length field counts the 13 data bytes alone, while the checksum also covers the four
    // letters of the chunk type, 17 bytes in all.
    out += be(13) + ihdr + be(crc32(ihdr));
    out += QByteArray(30 * 1024, '\0');
    return out;
}

// Answers a pick at once with the paths set beforehand and keeps the arguments it was called with,
// so a test can check what the page asked for.
class ScriptedPicker : public IImagemFilePicker {
public:
    QStringList paths;
    int chamadas = 0;
    QString titulo;
    QStringList extensoes;
    bool varias = false;
    QCoro::Task<QStringList> pick(QWidget*, QString title, QStringList extensions, bool multiple) override
    {
        ++chamadas;
        titulo = title;
        extensoes = extensions;
        varias = multiple;
        co_return paths;
    }
};

// Fixture that opens pages on the host and records how they close. The picker and the close
// counter are shared by the pages of one test, so the counter goes on from 1 to 2 to 3 as pages
// close.
class CropImageTest : public ComponentTest {
protected:
    // The file is closed when f goes out of scope, so its bytes are flushed before the caller uses
    // the path.
    QString arquivo(const QString& nome, const QByteArray& bytes)
    {
        const QString path = workDir() + QLatin1Char('/') + nome;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Opens a page whose picker will return these paths. In the arguments, the first value allows
    // several files and the second is an optional check that receives the number picked.
    CropImageWidget* abrir(QStringList paths, CropImageArgs args = {true, {}})
    {
        picker->paths = std::move(paths);
        auto* p = new CropImageWidget(std::make_shared<CropImageController>(picker), std::move(args), &host);
        p->resize(host.size());
        p->show();
        // The callback just records the close and leaves the widget alive, so a test can still
        // question a page after it has closed.
        p->fechar = [this](const CropImageWidget::Resultado& r) {
            ++fechamentos;
            resultado = r;
        };
        return p;
    }
    // Both conditions matter: the controller must have stopped loading and the crop view must have
    // reported ready. Returns false after about two seconds, hence the ASSERT_TRUE around its
    // calls.
    bool pronto(CropImageWidget* p)
    {
        return waitUntil([&] { return !p->controller().loading() && p->controller().status.peek() == CropStatus::ready; });
    }
    // Gives an empty text while the top route is not an error dialog or has no content label yet,
    // so tests can poll it until the message appears.
    QString textoOps()
    {
        auto* e = qobject_cast<ErrorDialog*>(top());
        if (!e) return {};
        auto* l = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
        return l ? l->text() : QString();
    }
    // Answers the dialog or sheet on top with the button of that text.
    void responder(const QString& texto)
    {
        // A fatal assertion leaves this helper but not the test that called it; the test goes on
        // to its next line.
        ASSERT_NE(top(), nullptr);
        for (QPushButton* b : top()->findChildren<QPushButton*>())
            if (b->text().compare(texto, Qt::CaseInsensitive) == 0 || b->objectName() == texto) {
                // Returns right after the click: settling may destroy the dialog, and the button
                // list being looped over would then hold dangling pointers.
                b->click();
                settle();
                return;
            }
        FAIL() << "sem o botão " << texto.toStdString();
    }
    // Joins the labels of the top route, so a test can look for a sentence without knowing which
    // label holds it. Empty when no route is open.
    QString textoDoTopo()
    {
        QStringList t;
        if (top())
            for (QLabel* l : top()->findChildren<QLabel*>()) t << l->text();
        return t.join(QLatin1Char('|'));
    }
    // Width over height of the crop frame, read after pronto() so that the view has laid the frame
    // out. Callers allow a difference of 0.01.
    double proporcao(CropImageWidget* p) { return p->cropView()->frame().width() / p->cropView()->frame().height(); }

    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    int fechamentos = 0;
    // Two levels of optional: the outer one is empty until a page closes, the inner one is empty
    // when it closed without pictures.
    std::optional<CropImageWidget::Resultado> resultado;
};

}  // namespace

TEST(CropImageCodec, SmallPicturesPassAsTheyAreAndLargerOnesComeBackAt600PixelsAsPng)
{
    // A flat colour compresses so well that 2000 pixels of width stay below 25 KiB. This shows
    // that the byte count, not the dimensions, decides whether a picture passes untouched, still
    // as JPEG.
    QImage liso(2000, 60, QImage::Format_RGB32);
    liso.fill(QColor(0xFF336699));
    const QByteArray jpeg = codificar(liso, "JPG");
    ASSERT_LT(jpeg.size(), 25 * 1024);
    EXPECT_EQ(CropImageCodec::comprimirImagemEmMemoria(jpeg), jpeg);

    // The longer side is brought down to 600 and the other follows: 2000 x 1000 is scaled by 0.3
    // to 600 x 300, and 700 x 1400 becomes 300 x 600. A 500 x 400 picture is re-encoded but never
    // enlarged.
    struct Case {
        QSize entrada, saida;
    } cases[] = {{{2000, 1000}, {600, 300}}, {{500, 400}, {500, 400}}, {{700, 1400}, {300, 600}}};
    for (const Case& c : cases) {
        const QByteArray bytes = codificar(ruido(c.entrada), "PNG");
        // Guards the premise: below this size the codec would return the input as it is and the
        // scaling would go untested.
        ASSERT_GE(bytes.size(), 25 * 1024);
        const QByteArray out = CropImageCodec::comprimirImagemEmMemoria(bytes);
        EXPECT_TRUE(out.startsWith("\x89PNG"));
        EXPECT_EQ(QImage::fromData(out).size(), c.saida);
    }
    // Bytes that are no picture, or a header asking for more memory than the limit, are refused.
    for (const QByteArray& ruim : {QByteArray(30 * 1024, 'x'), pngGigante()}) {
        // Both inputs exceed 25 KiB, so the codec has to decode them. Reaching ADD_FAILURE means
        // nothing was thrown.
        try {
            CropImageCodec::comprimirImagemEmMemoria(ruim);
            ADD_FAILURE() << "aceitou";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Erro ao decodificar a imagem."));
        }
    }
    // Decoding on its own reports the refusal as a null image, where the compression above throws.
    EXPECT_TRUE(CropImageCodec::decodificar(pngGigante()).isNull());
}

TEST(CropImageCodec, BytesCompareWordByWordWithATail)
{
    // With eight-byte words, 1003 bytes are 125 words and a tail of 3. The positions changed below
    // hit both ends of the first word, the edge at 64, the last full word (999) and the tail (1000
    // and 1002).
    QByteArray base(1003, '\0');
    for (int i = 0; i < base.size(); ++i) base[i] = char(i * 7);
    auto mudado = [&](int at) {
        // Built from pointer and size to force a deep copy; then a single bit differs.
        QByteArray b(base.constData(), base.size());
        b[at] = char(b[at] ^ 1);
        return b;
    };
    EXPECT_TRUE(CropImageCodec::compararImagens(base, base));
    // Equal content in a separate buffer, so the answer cannot come from comparing pointers.
    EXPECT_TRUE(CropImageCodec::compararImagens(base, QByteArray(base.constData(), base.size())));
    EXPECT_TRUE(CropImageCodec::compararImagens(QByteArray(), QByteArray("")));
    EXPECT_FALSE(CropImageCodec::compararImagens(base, base.left(1002)));
    for (int at : {0, 7, 8, 63, 64, 999, 1000, 1002}) EXPECT_FALSE(CropImageCodec::compararImagens(base, mudado(at))) << at;
    EXPECT_TRUE(CropImageCodec::compararImagens(QByteArray("1234567"), QByteArray("1234567")));
    EXPECT_FALSE(CropImageCodec::compararImagens(QByteArray("1234567"), QByteArray("1234568")));
}

TEST(CropImageCodec, TheOpeningRatioIsWidthOverHeightAtMostOne)
{
    // 120 / 80 would be 1.5 and is capped at 1, while 80 / 120 stays as it is. Bytes that cannot
    // be decoded also give 1.
    EXPECT_DOUBLE_EQ(CropImageCodec::aspectRatio(codificar(ruido({120, 80}), "PNG")), 1.0);
    EXPECT_DOUBLE_EQ(CropImageCodec::aspectRatio(codificar(ruido({80, 120}), "PNG")), 80.0 / 120.0);
    EXPECT_DOUBLE_EQ(CropImageCodec::aspectRatio(QByteArray("não é imagem")), 1.0);
    // The buttons give the ratios they show.
    EXPECT_DOUBLE_EQ(*aspectRatioDe(EnumCropImage::crop_7_5), 7.0 / 5.0);
    EXPECT_DOUBLE_EQ(*aspectRatioDe(EnumCropImage::crop_16_9), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(*aspectRatioDe(EnumCropImage::crop_5_4), 5.0 / 4.0);
    EXPECT_DOUBLE_EQ(*aspectRatioDe(EnumCropImage::crop_8_16), 0.5);
    // The free mode has no ratio, so the optional is empty and must not be dereferenced as in the
    // lines above.
    EXPECT_FALSE(aspectRatioDe(EnumCropImage::livre));
    EXPECT_EQ(toString(EnumCropImage::crop_7_5), QStringLiteral("EnumCropImage.crop_7_5"));
}

// Three ways of ending before any picture is shown. When there is an error, the page closes only
// after its dialog has been dismissed, which is why the counter is checked on both sides of
// dismiss().
TEST_F(CropImageTest, CancellingRefusingOrAnUnreadableFileClosesWithoutAResult)
{
    auto* cancelada = abrir({}, {false, {}});
    ASSERT_TRUE(waitUntil([&] { return fechamentos == 1; }));
    EXPECT_EQ(picker->titulo, QStringLiteral("Selecione o arquivo"));
    EXPECT_EQ(picker->extensoes, (QStringList{"bmp", "jpeg", "jpg", "png", "webp"}));
    EXPECT_FALSE(picker->varias);
    EXPECT_FALSE(resultado->has_value());
    EXPECT_EQ(top(), nullptr);
    EXPECT_TRUE(cancelada->podeSair());

    const QString img = arquivo(QStringLiteral("a.png"), codificar(ruido({40, 30}), "PNG"));
    // Starts at -1 so that a check that never ran can be told from one that received zero.
    int contados = -1;
    abrir({img, img}, {true, [&](int n) {
                           contados = n;
                           throw AppException(QStringLiteral("Selecione no máximo 7 fotos."));
                       }});
    ASSERT_TRUE(waitUntil([&] { return !textoOps().isEmpty(); }));
    EXPECT_EQ(contados, 2);
    EXPECT_TRUE(picker->varias);
    EXPECT_EQ(textoOps(), QStringLiteral("Selecione no máximo 7 fotos."));
    EXPECT_EQ(fechamentos, 1);
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return fechamentos == 2; }));
    EXPECT_FALSE(resultado->has_value());

    abrir({workDir() + QStringLiteral("/nao_existe.png")});
    ASSERT_TRUE(waitUntil([&] { return !textoOps().isEmpty(); }));
    // The message names the file without its directory.
    EXPECT_EQ(textoOps(), QStringLiteral("Arquivo não encontrado: nao_existe.png."));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return fechamentos == 3; }));
}

TEST_F(CropImageTest, ModesSetTheFrameAndACropIsRevertible)
{
    const QString paisagem = arquivo(QStringLiteral("paisagem.png"), codificar(ruido({1200, 800}), "PNG"));
    const QString retrato = arquivo(QStringLiteral("retrato.png"), codificar(ruido({800, 1200}), "PNG"));
    auto* p = abrir({paisagem, retrato});
    // Read before any waiting: cropping is not offered until the first picture is ready.
    EXPECT_FALSE(p->cortarButton()->isEnabled());
    ASSERT_TRUE(pronto(p));
    EXPECT_EQ(p->controller().images.size(), 2u);
    EXPECT_EQ(p->controller().indiceSelecionado(), 0);
    // A landscape picture opens with a square frame.
    EXPECT_NEAR(proporcao(p), 1.0, 0.01);
    EXPECT_TRUE(p->cortarButton()->isEnabled());
    EXPECT_FALSE(p->reverterButton()->isEnabled());

    struct Case {
        EnumCropImage modo;
        double razao;
    } cases[] = {{EnumCropImage::crop_7_5, 1.4}, {EnumCropImage::crop_16_9, 16.0 / 9.0}, {EnumCropImage::crop_5_4, 1.25},
                 {EnumCropImage::crop_square, 1.0}, {EnumCropImage::crop_8_16, 0.5}};
    for (const Case& c : cases) {
        p->modoButton(c.modo)->click();
        ASSERT_TRUE(pronto(p));
        EXPECT_NEAR(proporcao(p), c.razao, 0.01) << toString(c.modo).toStdString();
        // The mode is kept with the picture, not just in the pressed button.
        EXPECT_EQ(p->controller().imagemSelecionado()->modo(), c.modo);
    }
    p->modoButton(EnumCropImage::circulo)->click();
    ASSERT_TRUE(pronto(p));
    EXPECT_TRUE(p->cropView()->circle());
    // Leaving the circle must also clear the round mask. This mode stays selected, so the crop
    // below is expected at 0.5.
    p->modoButton(EnumCropImage::crop_8_16)->click();
    ASSERT_TRUE(pronto(p));
    EXPECT_FALSE(p->cropView()->circle());

    // The crop's ratio is read from its bytes; "Reverter" turns on and undoes it.
    p->cortarButton()->click();
    // The same picture object is followed through the crop and its reversal.
    auto store = p->controller().imagemSelecionado();
    ASSERT_TRUE(waitUntil([&] { return store->imagemAlterada() && !p->controller().isCropping(); }));
    EXPECT_NEAR(store->aspectRatio, 0.5, 0.01);
    // Decodes the cropped bytes independently of the stored ratio, so a wrong ratio and a wrong
    // crop would each be noticed.
    const QImage cortada = QImage::fromData(store->imagemCortada());
    EXPECT_NEAR(double(cortada.width()) / cortada.height(), 0.5, 0.01);
    ASSERT_TRUE(pronto(p));
    EXPECT_TRUE(p->reverterButton()->isEnabled());
    p->reverterButton()->click();
    EXPECT_FALSE(store->imagemAlterada());
    EXPECT_FALSE(p->reverterButton()->isEnabled());

    // The portrait picture opens with a frame of its own shape.
    p->tocarThumbnail(1);
    // The reverted picture has no pending change, so the switch needs no answer from the user.
    ASSERT_TRUE(waitUntil([&] { return p->controller().indiceSelecionado() == 1; }));
    ASSERT_TRUE(pronto(p));
    EXPECT_NEAR(proporcao(p), 800.0 / 1200.0, 0.01);
}

TEST_F(CropImageTest, SwitchingAsksToDiscardMovesAndDeletingKeepsANeighbourSelected)
{
    const QByteArray bytes = codificar(ruido({300, 200}), "PNG");
    const QString a = arquivo(QStringLiteral("a.png"), bytes);
    // The same path three times gives three separate pictures; duplicates are not merged.
    auto* p = abrir({a, a, a});
    ASSERT_TRUE(pronto(p));
    auto primeira = p->controller().imagemSelecionado();
    // Moving the frame marks the picture as changed at once, which is what makes the next switch
    // ask.
    p->cropView()->setFrame(QRectF(0, 0, 50, 50));
    EXPECT_TRUE(primeira->alterado());

    // Another thumbnail with moves made: refusing keeps the picture and its moves.
    detach(p->tocarThumbnail(1));
    ASSERT_TRUE(waitUntil([&] { return textoDoTopo().contains(QStringLiteral("Deseja descartar as alterações?")); }));
    responder(QStringLiteral("CANCELAR"));
    EXPECT_EQ(p->controller().indiceSelecionado(), 0);
    EXPECT_TRUE(primeira->alterado());

    // The selected thumbnail: refusing the deletion keeps it and forgets its moves.
    QTest::mouseClick(p->thumbnail(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return textoDoTopo().contains(QStringLiteral("Deseja excluir a imagem?")); }));
    responder(QStringLiteral("CANCELAR"));
    EXPECT_EQ(p->controller().images.size(), 3u);
    ASSERT_TRUE(pronto(p));
    EXPECT_FALSE(primeira->alterado());
    // The refused deletion cleared the moves, so this switch goes through without a sheet.
    detach(p->tocarThumbnail(2));
    ASSERT_TRUE(waitUntil([&] { return p->controller().indiceSelecionado() == 2; }));
    EXPECT_EQ(top(), nullptr);

    // Deleting the last one selects the one before; deleting the only one closes with nothing.
    detach(p->tocarThumbnail(2));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    responder(QStringLiteral("EXCLUIR"));
    ASSERT_TRUE(waitUntil([&] { return p->controller().images.size() == 2u; }));
    EXPECT_EQ(p->controller().indiceSelecionado(), 1);
    // Goes from the last index down so that each touch lands on the selected picture; touching
    // another one would select it instead of offering deletion.
    for (int i : {1, 0}) {
        detach(p->tocarThumbnail(i));
        ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
        responder(QStringLiteral("EXCLUIR"));
        settle();
    }
    ASSERT_TRUE(waitUntil([&] { return fechamentos == 1; }));
    EXPECT_FALSE(resultado->has_value());
}

TEST_F(CropImageTest, SavingClosesOnceWithThePicturesAndLeavingAsksFirst)
{
    // At 40 x 30 the noise stays far below 25 KiB and must come back byte for byte; the 900 x 600
    // picture is reduced to 600 x 400. Results keep the order of the paths.
    const QByteArray pequena = codificar(ruido({40, 30}), "PNG");
    const QByteArray grande = codificar(ruido({900, 600}), "PNG");
    auto* p = abrir({arquivo(QStringLiteral("p.png"), pequena), arquivo(QStringLiteral("g.png"), grande)});
    ASSERT_TRUE(pronto(p));
    // Back opens the unsaved-changes sheet; "Cancelar" stays, "Salvar" saves.
    EXPECT_FALSE(p->podeSair());
    // Asking whether the page may leave both answers no and opens this sheet.
    ASSERT_TRUE(waitUntil([&] { return textoDoTopo().contains(QStringLiteral("Suas alterações não foram salvas.")); }));
    responder(QStringLiteral("Cancelar"));
    EXPECT_EQ(fechamentos, 0);
    detach(p->voltar());
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    responder(QStringLiteral("Salvar"));
    ASSERT_TRUE(waitUntil([&] { return fechamentos == 1; }));
    ASSERT_TRUE(resultado->has_value());
    ASSERT_EQ((*resultado)->size(), 2);
    EXPECT_EQ((*resultado)->at(0), pequena);
    EXPECT_EQ(QImage::fromData((*resultado)->at(1)).size(), QSize(600, 400));
    // A second save on a page already closed must not report again; settling gives a late callback
    // time to show up.
    p->salvarButton()->click();
    settle();
    EXPECT_EQ(fechamentos, 1);
    EXPECT_EQ(top(), nullptr);

    // "Descartar" closes without a result; the check mark saves at once with no sheet.
    auto* d = abrir({arquivo(QStringLiteral("p2.png"), pequena)});
    ASSERT_TRUE(pronto(d));
    detach(d->voltar());
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    responder(QStringLiteral("Descartar"));
    ASSERT_TRUE(waitUntil([&] { return fechamentos == 2; }));
    EXPECT_FALSE(resultado->has_value());
    auto* s = abrir({arquivo(QStringLiteral("p3.png"), pequena)});
    ASSERT_TRUE(pronto(s));
    s->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fechamentos == 3; }));
    EXPECT_EQ(top(), nullptr);
}

TEST_F(CropImageTest, AnUndecodablePictureAtSaveIsShownAndThePageStillAsksOnBack)
{
    // At 30 KiB the bad file is over the size that passes untouched, so saving has to decode it
    // and fails.
    auto* p = abrir({arquivo(QStringLiteral("ruim.png"), QByteArray(30 * 1024, 'x'))});
    // The view cannot show it either.
    ASSERT_TRUE(waitUntil([&] { return textoOps() == QStringLiteral("Erro ao decodificar a imagem."); }));
    top()->dismiss();
    // Lets the first dialog go, so the identical text awaited below comes from the save.
    settle();
    p->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return textoOps() == QStringLiteral("Erro ao decodificar a imagem."); }));
    top()->dismiss();
    settle();
    // A failed save leaves the page open with its exit confirmation still on, so the user can
    // choose to discard.
    EXPECT_EQ(fechamentos, 0);
    EXPECT_TRUE(p->controller().confirmarSaida);
    EXPECT_FALSE(p->podeSair());
    ASSERT_TRUE(waitUntil([&] { return textoDoTopo().contains(QStringLiteral("Suas alterações não foram salvas.")); }));
    responder(QStringLiteral("Descartar"));
    ASSERT_TRUE(waitUntil([&] { return fechamentos == 1; }));
}

// Produces pictures for a person to look at; no pixels are compared. The narrow and the wide size
// each get their own file, crop_image_400 and crop_image_1280.
TEST_F(CropImageTest, Screens)
{
    const QString a = arquivo(QStringLiteral("a.png"), codificar(ruido({900, 600}), "PNG"));
    QImage azul(600, 900, QImage::Format_RGB32);
    azul.fill(QColor(0xFF3F51B5));
    const QString b = arquivo(QStringLiteral("b.png"), codificar(azul, "PNG"));
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        // Must come before abrir(), which takes the page size from the host.
        host.resize(tamanho);
        auto* p = abrir({a, b});
        ASSERT_TRUE(pronto(p));
        p->modoButton(EnumCropImage::crop_16_9)->click();
        ASSERT_TRUE(pronto(p));
        // Keyboard: Shift+Left narrows the frame, Left moves it.
        p->cropView()->setFocus();
        QTest::keyClick(p->cropView(), Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(p->cropView(), Qt::Key_Left);
        settle();
        shot(p, QStringLiteral("crop_image_%1").arg(tamanho.width()));
        // The page is removed here so the next size starts on an empty host. Its callback and exit
        // confirmation are switched off first, while the pointer is still valid.
        p->fechar = nullptr;
        p->controller().confirmarSaida = false;
        delete p;
    }
}

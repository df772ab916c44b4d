/*
 * Builds the company form and keeps it in step with the record held by the controller. The
 * constructor makes the fields in screen order; after a load preencher() copies the record into
 * them, and each field's callback writes its text back into controller_->empresa. The address goes
 * through endereco_ instead and joins the record in the save callback. The number of digits in the
 * document drives isPessoaJuridica, whose reaction shows or hides the legal name and the state
 * registration and changes the labels.
 */
#include "modules/administrativo/dados_empresa/dados_empresa_page.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/cidade/cidade_service.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/telefone_form_field_widget.h"
#include "shared/components/page_ui_widget.h"
#include <QRegularExpressionValidator>
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"

namespace {

// Blank text becomes none rather than an empty string, and the rest is trimmed: "  Loja " is kept
// as "Loja", three spaces as none.
std::optional<QString> textoOuNada(const QString& t)
{
    return t.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(t.trimmed());
}

bool vazio(const utilvano::OptionalText& t) { return !t || t->trimmed().isEmpty(); }

// In megabytes, the unit QImageReader takes. At four bytes a pixel a 5000 x 5000 picture needs
// about 95 MB and is refused, while 4096 x 4096 needs exactly 64. The Qt setting is static, so it
// holds for later image reads in the whole process too.
constexpr int kLimiteLogoMb = 64;

}  // namespace

// Called while the base class is still being constructed, so page may only be stored in the
// callbacks here, not used. That is also why the arguments come as a parameter: args_ does not
// exist yet.
ScaffoldFormOptions DadosEmpresaPage::opcoes(const DadosEmpresaArgsPage& args, DadosEmpresaPage* page)
{
    ScaffoldFormOptions o;
    if (args.primeirosPassos) {
        o.buttonText = QStringLiteral("Continuar");
        auto* pular = new QPushButton(QStringLiteral("PULAR"));
        pular->setObjectName(QStringLiteral("Btn pular"));
        pular->setFlat(true);
        o.actions << pular;
    }
    // Runs once the page is built: the fields follow every load.
    o.onLoaded = [page] { page->preencher(); };
    o.onSave = [page]() -> QCoro::Task<void> {
        // The address is the one part of the record that the field callbacks do not fill, so it
        // has to be copied before save() takes its snapshot.
        page->controller_->empresa.endereco = page->endereco_.toDto();
        // The repository's toMap() writes no column for the reference point.
        page->controller_->empresa.endereco.pontoReferencia.reset();
        QWidget* focado = page->focusWidget();
        if (focado) focado->clearFocus();
        co_await page->controller_->save();
    };
    return o;
}

QCoro::Task<void> DadosEmpresaPage::escolherLogo()
{
    // The page can be closed while the editor is open; the guarded pointer tells so after the
    // await, before any member is touched.
    QPointer<DadosEmpresaPage> self(this);
    QCoro::Task<CropImageWidget::Resultado> edicao = CropImageWidget::abrir(this, CropImageArgs{false, {}});
    const CropImageWidget::Resultado imagens = co_await std::move(edicao);
    if (!self || !imagens || imagens->isEmpty()) co_return;
    try {
        // The picture is checked first, so one that cannot be decoded raises before the current
        // logo is replaced.
        setLogo(lerLogo(imagens->front()));
        // Set here and not in setLogo(), because preencher() also calls setLogo() to show a loaded
        // logo, which is no edit.
        controller_->formChanged = true;
    } catch (...) {
        detach(ErrorDialog::show(this, std::current_exception()));
    }
}

QByteArray DadosEmpresaPage::lerLogo(const QByteArray& bytes)
{
    // QBuffer needs a pointer to a modifiable array, so it reads from a copy.
    QByteArray copia = bytes;
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A crafted file must not make the decoder take the machine's memory.
    reader.setAllocationLimit(kLimiteLogoMb);
    if (reader.read().isNull())
        throw AppException(QStringLiteral("Não foi possível abrir a imagem: %1").arg(reader.errorString()));
    // Decoding is only a test: the original bytes are returned, not a new encoding of the picture.
    return bytes;
}

DadosEmpresaPage::DadosEmpresaPage(std::shared_ptr<DadosEmpresaController> controller,
                                   std::shared_ptr<ICidadeService> cidades, DadosEmpresaArgsPage args, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Dados da empresa"), controller, opcoes(args, this), parent),
      controller_(std::move(controller)), args_(args)
{
    setObjectName(QStringLiteral("dadosEmpresaPage"));
    // Tells save() to go on to the next first-run step instead of calling fechar.
    controller_->primeirosPassos = args_.primeirosPassos;
    // Made with the options, before the page existed; wired now.
    if (auto* pular = findChild<QPushButton*>(QStringLiteral("Btn pular"))) {
        pular_ = pular;
        connect(pular, &QPushButton::clicked, this, [this] { detach(this->pular()); });
    }
    auto ui = std::make_shared<PageUiWidget>(this);
    controller_->fechar = [ui] { ui->close(); };

    // Logo.
    auto* logoBox = new QWidget(this);
    auto* logoCol = new QVBoxLayout(logoBox);
    logoCol->addWidget(new QLabel(QStringLiteral("Logo da empresa"), logoBox));
    logo_ = new QLabel(logoBox);
    logo_->setObjectName(QStringLiteral("logoEmpresa"));
    logo_->setFixedSize(120, 120);
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setStyleSheet(QStringLiteral("border: 1px dashed #9e9e9e;"));
    logoCol->addWidget(logo_);
    auto* dica = new QLabel(QStringLiteral("Clique sobre a imagem para editá-la"), logoBox);
    dica->setStyleSheet(QStringLiteral("color: #757575;"));
    logoCol->addWidget(dica);
    auto* botoesLogo = new QHBoxLayout;
    auto* escolher = new QPushButton(QStringLiteral("Escolher imagem"), logoBox);
    escolher->setObjectName(QStringLiteral("Btn escolher logo"));
    auto* remover = new QPushButton(QStringLiteral("Remover imagem"), logoBox);
    remover->setObjectName(QStringLiteral("Btn remover logo"));
    botoesLogo->addWidget(escolher);
    botoesLogo->addWidget(remover);
    botoesLogo->addStretch();
    logoCol->addLayout(botoesLogo);
    connect(escolher, &QPushButton::clicked, this, [this] { detach(escolherLogo()); });
    connect(remover, &QPushButton::clicked, this, [this] {
        setLogo(std::nullopt);
        controller_->formChanged = true;
    });
    addWidget(logoBox);

    // Branches of activity, only on the first run.
    if (args_.primeirosPassos) {
        ramos_ = new QWidget(this);
        auto* col = new QVBoxLayout(ramos_);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new QLabel(QStringLiteral("Sua empresa trabalha em quais ramos de atividades?"), ramos_));
        // The boxes start unmarked, matching the controller's empty set. Each one passes its
        // explicit state, so a repeated signal cannot flip a branch the wrong way.
        for (EnumRamosAtividade ramo : {EnumRamosAtividade::varejoEmGeral, EnumRamosAtividade::baresERestaurantes}) {
            CheckboxFormFieldOptions o;
            o.onValueChanged = [this, ramo](bool v) { controller_->ramosAtividadeChanged(ramo, v); };
            col->addWidget(new CheckboxFormField(textoRamoAtividade(ramo), false, o, ramos_));
        }
        addWidget(ramos_);
    }

    razaoSocial_ = new TextFormField({QStringLiteral("Razão social"), QStringLiteral("Razão social"), QString(),
                                      utilvano::InputValidator({std::make_shared<utilvano::CustomValidator>(
                                                                   [this](const utilvano::OptionalText& t) {
                                                                       // Evaluated at validation time: the legal name is
                                                                       // required only while its field is shown, so a
                                                                       // hidden empty field does not block a natural
                                                                       // person's save.
                                                                       return razaoVisivel() && vazio(t);
                                                                   },
                                                                   QStringLiteral("Campo obrigatório"))}),
                                      [this](const QString& t) { controller_->empresa.razaoSocial = textoOuNada(t); }, QString()});
    razaoSocial_->setLabel(QStringLiteral("* Razão social"));
    addField(razaoSocial_);

    nome_ = new TextFormField({QStringLiteral("Nome"), QStringLiteral("Nome"), QString(), utilvano::InputValidator({}, true),
                               [this](const QString& t) { controller_->empresa.nome = textoOuNada(t); }, QString()});
    addField(nome_);

    utilvano::InputValidator docValidator({std::make_shared<utilvano::CnpjCpfValidator>()}, args_.editarCpfCnpj);
    cpfCnpj_ = new TextFormField({QStringLiteral("CPF"), QStringLiteral("CPF/CNPJ"), QString(), docValidator,
                                  [this](const QString& t) {
                                      // A locked document is not written back, so the masked text
                                      // on screen does not replace the loaded value. When it is
                                      // editable the mask may stay, as the repository strips it on
                                      // writing.
                                      if (args_.editarCpfCnpj) controller_->empresa.cpfCnpj = textoOuNada(t);
                                  }, QString()});
    cpfCnpj_->edit()->setEnabled(args_.editarCpfCnpj);
    cpfCnpj_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    utilvano::LineEditFormatter::install(cpfCnpj_->edit(), {utilvano::InputMasked::cnpjCpf()});
    connect(cpfCnpj_->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
        // A CPF has 11 digits, so the twelfth one typed already turns the form to a company. The
        // record itself counts as a legal person only at 14.
        controller_->setIsPessoaJuridica(StringExtension::extractNumbers(t).size() > 11);
    });
    addField(cpfCnpj_);

    // Outside this mode email_ stays null and the stored e-mail is left untouched in the record;
    // code using the pointer must check it.
    if (args_.editarCpfCnpj) {
        email_ = new TextFormField({QStringLiteral("Email"), QStringLiteral("Email"), QString(),
                                    utilvano::InputValidator({std::make_shared<utilvano::EmailValidator>()}, true),
                                    [this](const QString& t) { controller_->empresa.email = textoOuNada(t); }, QString()});
        email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        addField(email_);
    }

    ie_ = new TextFormField({QStringLiteral("IE"), QStringLiteral("IE"), QString(), utilvano::InputValidator(),
                             [this](const QString& t) { controller_->empresa.inscricaoEstadual = textoOuNada(t); },
                             QString(), 14});
    // Accepts only digits as they are typed, from none up to 14, so the field may stay empty.
    ie_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,14}")), ie_->edit()));
    ie_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(ie_);

    auto enderecoController = std::make_shared<EnderecoController>(
        std::move(cidades), endereco_, EnderecoObrigatorios{true, true, true, true, true});
    enderecoWidget_ = new EnderecoWidget(enderecoController, {true, false, false}, this);
    enderecoWidget_->addTo(form());
    addWidget(enderecoWidget_);

    auto* contatoTitulo = new QLabel(QStringLiteral("Contato"), this);
    contatoTitulo->setStyleSheet(QStringLiteral("font-weight: 600;"));
    addWidget(contatoTitulo);
    contato_ = new TextFormField({QStringLiteral("Nome"), QStringLiteral("Contato"), QString(), utilvano::InputValidator(),
                                  [this](const QString& t) { controller_->empresa.contato = textoOuNada(t); }, QString()});
    addField(contato_);
    TelefoneFormFieldOptions fo;
    fo.onSaved = [this](const QString& t) { controller_->empresa.fone = textoOuNada(t); };
    fo.whatsapp = true;
    fone_ = new TelefoneFormFieldWidget(fo);
    // Hidden until preencher() has a loaded number to judge.
    fone_->whatsappButton()->hide();
    addField(fone_);

    // The raw pointer is enough because the page's controller_ keeps the controller alive longer
    // than the reaction.
    pjReaction_ = std::make_unique<Reaction<bool>>([c = controller_.get()] { return c->isPessoaJuridica.value(); },
                                                   [this](const bool&) { atualizarVisibilidade(); });
    // Gives labels and fields their first state, before there is any record or typed document.
    atualizarVisibilidade();
    // Must stay last: the load callback runs preencher(), which uses the fields and the address
    // widget made above.
    start();
}

DadosEmpresaPage::~DadosEmpresaPage() = default;

// Needs a company document on screen now, and besides that either an editable document or a record
// loaded as a company. With a locked document that was loaded as a CPF the field therefore stays
// hidden.
bool DadosEmpresaPage::razaoVisivel() const
{
    return (args_.editarCpfCnpj || carregadoPj_) && controller_->isPessoaJuridica.peek();
}

// Looser than razaoVisivel(): the record in memory is enough. If a stored CNPJ is being retyped
// and only 11 digits are there, the legal name hides while this field stays, since empresa still
// holds 14 digits.
bool DadosEmpresaPage::ieVisivel() const
{
    return controller_->empresa.isPessoaJuridica() || controller_->isPessoaJuridica.peek();
}

void DadosEmpresaPage::atualizarVisibilidade()
{
    const bool pj = controller_->empresa.isPessoaJuridica() || controller_->isPessoaJuridica.peek();
    cpfCnpj_->setLabel(pj ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
    // A company is registered under its legal name and its trade name: the name field of a CNPJ,
    // stored or being typed, is the trade name, as the document field beside it reads "CNPJ".
    nome_->setLabel(pj ? QStringLiteral("Nome fantasia") : QStringLiteral("Nome"));
    // Compared before the visibility is set, or the change could not be seen. isVisibleTo() asks
    // about the state relative to the page, so it also works while the page itself is not shown
    // yet.
    const bool mudou = razaoSocial_->isVisibleTo(this) != razaoVisivel() || ie_->isVisibleTo(this) != ieVisivel();
    razaoSocial_->setVisible(razaoVisivel());
    ie_->setVisible(ieVisivel());
    // A field appearing above the one being typed pushes it down: keep that one in view.
    QWidget* focado = focusWidget();
    if (mudou && focado) manterVisivel(focado);
    // The PULAR button skips the company; without a stored one there would be none.
    if (pular_) pular_->setVisible(!controller_->empresa.base.isNew());
}

// Copies the loaded record into the widgets. It can run again after each load, so it must
// overwrite every field, writing an empty text where the record has none.
void DadosEmpresaPage::preencher()
{
    const DadosEmpresaDto& e = controller_->empresa;
    // Set before the document text, because that text can trigger the reaction, and razaoVisivel()
    // reads this flag.
    carregadoPj_ = e.isPessoaJuridica();
    razaoSocial_->setText(e.razaoSocial.value_or(QString()));
    nome_->setText(e.nome.value_or(QString()));
    cpfCnpj_->setText(StringExtension::formatCpfCnpj(e.cpfCnpj.value_or(QString())));
    if (email_) email_->setText(e.email.value_or(QString()));
    ie_->setText(e.inscricaoEstadual.value_or(QString()));
    contato_->setText(e.contato.value_or(QString()));
    fone_->edit()->setText(e.fone.value_or(QString()));
    // The chat shortcut only for a number long enough to be a mobile one, as loaded.
    fone_->whatsappButton()->setVisible(fone_->edit()->text().size() > 10);
    endereco_.fromDto(e.endereco);
    enderecoWidget_->preencher();
    setLogo(e.logoEmpresa);
    // Repeated by hand because QLineEdit sends no textChanged when the new text equals the old
    // one.
    controller_->setIsPessoaJuridica(StringExtension::extractNumbers(e.cpfCnpj.value_or(QString())).size() > 11);
    atualizarVisibilidade();
    // Cleared after all the fields are filled, so that showing a record does not count as an edit.
    controller_->formChanged = false;
    // Done once per page, so a later load does not pull the user back to the phone.
    if (args_.focarTelefone && !focouTelefone_) {
        focouTelefone_ = true;
        // After the first frame: glide to the end of the form, then hand the phone the focus.
        QTimer::singleShot(0, this, [this] {
            auto* scroll = findChild<QScrollArea*>(QStringLiteral("formScroll"));
            QScrollBar* bar = scroll ? scroll->verticalScrollBar() : nullptr;
            // A form that fits without scrolling has value and maximum both 0, so the phone gets
            // the focus at once.
            if (!bar || bar->value() == bar->maximum()) {
                fone_->edit()->setFocus();
                return;
            }
            auto* anim = new QPropertyAnimation(bar, "value", this);
            anim->setDuration(700);
            anim->setEasingCurve(QEasingCurve::InOutCubic);
            anim->setEndValue(bar->maximum());
            connect(anim, &QPropertyAnimation::finished, this, [this] { fone_->edit()->setFocus(); });
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
}

// The parameter may be the record's own logo, as when preencher() calls this, so the member must
// not be cleared before the parameter has been read.
void DadosEmpresaPage::setLogo(const std::optional<QByteArray>& logo)
{
    controller_->empresa.logoEmpresa = logo;
    QPixmap pixmap;
    // Bytes that cannot be drawn stay in the record; only the label falls back to the text for no
    // logo.
    if (logo && pixmap.loadFromData(*logo)) {
        logo_->setPixmap(pixmap.scaled(logo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        logo_->setPixmap({});
        logo_->setText(QStringLiteral("Sem logo"));
    }
}

QCoro::Task<void> DadosEmpresaPage::pular()
{
    QPointer<DadosEmpresaPage> self(this);
    std::exception_ptr error;
    try {
        // Nothing is saved on this way: edits in the form are left behind and the next step opens.
        co_await controller_->proximaEtapa();
    } catch (...) {
        error = std::current_exception();
    }
    // Outside the handler because C++ does not allow co_await inside a catch block. The page may
    // be gone by now, in which case the dialog opens without a parent.
    if (error) co_await ErrorDialog::show(self ? self.data() : nullptr, error);
}

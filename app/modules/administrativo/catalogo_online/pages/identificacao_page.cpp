/*
 * Edits the company's identification: logo, two colours, subdomain and served areas. Values reach
 * the controller's store by two routes: logo and colours are written as soon as they are chosen,
 * while subdomain and areas stay in their fields until guardarFormulario copies them. Both routes
 * raise the controller's editado flag, which is what alterado reports. Saving therefore needs
 * guardarFormulario before save, and antesDeSalvar uses the copied value to refuse a blank
 * subdomain.
 */
#include "modules/administrativo/catalogo_online/pages/identificacao_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/administrativo/catalogo_online/components/identificacao_componentes.h"
#include "modules/administrativo/catalogo_online/controllers/configuracao_catalogo_controllers.h"
#include "shared/exceptions/app_exception.h"


IdentificacaoPage::IdentificacaoPage(std::shared_ptr<IdentificacaoController> controller, const ConfiguracaoCatalogoStore& store,
                                     bool catalogo, QWidget* parent)
    : CatalogoPagina(QStringLiteral("Identificação"), true, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("IdentificacaoPage"));
    // The store is read right below to fill the fields, so load has to come first.
    c_->load(store);
    ConfiguracaoCatalogoStore& s = *c_->configuracaoCatalogo;
    QVBoxLayout* col = coluna();
    // The callbacks hold this copy instead of the page, so they stay valid for as long as a child
    // widget may call them.
    std::shared_ptr<IdentificacaoController> c = c_;
    // An empty optional from the widget is passed on as it is, and counts as an edit like a new
    // image does.
    logo_ = new LogoEmpresaWidget(s.logo.peek(), [c](std::optional<QByteArray> novo) {
        c->configuracaoCatalogo->setLogo(novo);
        c->editado = true;
    });
    col->addWidget(logo_);
    col->addWidget(divisorCatalogo());
    auto* cores = new QLabel(QStringLiteral("Cores"));
    cores->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    col->addWidget(cores);
    auto* dica = new QLabel(QStringLiteral("Clique sobre a cor para editá-la"));
    dica->setStyleSheet(QStringLiteral("color: #666;"));
    col->addWidget(dica);
    auto* amostras = new QHBoxLayout;
    // The fallback colour is only displayed; the store stays without a colour until the user picks
    // one in escolherCor.
    primaria_ = new AmostraCorWidget(s.corPrimaria.peek().value_or(0xFFFF5252u));
    primaria_->setObjectName(QStringLiteral("Cor primária"));
    primaria_->setAccessibleName(QStringLiteral("Cor primária"));
    secundaria_ = new AmostraCorWidget(s.corSecundaria.peek().value_or(0xFF000000u));
    secundaria_->setObjectName(QStringLiteral("Cor secundária"));
    secundaria_->setAccessibleName(QStringLiteral("Cor secundária"));
    amostras->addWidget(primaria_);
    amostras->addWidget(secundaria_);
    amostras->addStretch(1);
    col->addLayout(amostras);
    connect(primaria_, &AmostraCorWidget::acionada, this, [this] { detach(escolherCor(true)); });
    connect(secundaria_, &AmostraCorWidget::acionada, this, [this] { detach(escolherCor(false)); });
    col->addWidget(divisorCatalogo());
    // Typing only marks the form as edited; the text itself is fetched from the field when saving.
    subdominio_ = new SubdominioTextField(
        s.subdominio.peek().value_or(QString()), [c](QString t) { return c->validarSubdominio(std::move(t)); }, catalogo,
        [c] { c->editado = true; });
    col->addWidget(subdominio_);
    auto* rotuloAreas = new QLabel(QStringLiteral("Áreas atendidas"));
    col->addWidget(rotuloAreas);
    areas_ = new QPlainTextEdit;
    areas_->setObjectName(QStringLiteral("Áreas atendidas"));
    areas_->setAccessibleName(QStringLiteral("Áreas atendidas"));
    // Tab leaves the field instead of inserting a tab character, which keeps the keyboard order
    // set below usable.
    areas_->setTabChangesFocus(true);
    areas_->setPlainText(s.areasAtendidas.peek().value_or(QString()));
    // Room for two to four lines plus a fixed 16 pixels: a line spacing of 18 gives heights from
    // 52 to 88. Taken from the font, so it follows a larger text size.
    const int linha = areas_->fontMetrics().lineSpacing();
    areas_->setMinimumHeight(linha * 2 + 16);
    areas_->setMaximumHeight(linha * 4 + 16);
    rotuloAreas->setBuddy(areas_);
    // Connected after the first text is set; the other way round, opening the page would already
    // count as an edit.
    connect(areas_, &QPlainTextEdit::textChanged, this, [c] { c->editado = true; });
    col->addWidget(areas_);
    auto* dicaAreas = new QLabel(QStringLiteral("Descreva as áreas atendidas pela sua empresa"));
    dicaAreas->setStyleSheet(QStringLiteral("color: #666;"));
    col->addWidget(dicaAreas);
    // The product the user came from is named first; the settings apply to both either way.
    const QString primeiro = catalogo ? QStringLiteral("Catálogo Online") : QStringLiteral("Menu Digital");
    const QString segundo = catalogo ? QStringLiteral("Menu Digital") : QStringLiteral("Catálogo Online");
    info_ = new QLabel(QStringLiteral("Estas configurações serão aplicadas tanto para o ") + negrito(primeiro) +
                       QStringLiteral(", quanto para o ") + negrito(segundo) + QStringLiteral("."));
    info_->setObjectName(QStringLiteral("informacaoIdentificacao"));
    info_->setTextFormat(Qt::RichText);
    info_->setWordWrap(true);
    info_->setStyleSheet(QStringLiteral("QLabel { background: #e3f2fd; border-radius: 8px; padding: 12px; }"));
    col->addWidget(info_);
    // Each call places the second widget right after the first, so the chain has to be built from
    // front to back.
    setTabOrder(logo_, primaria_);
    setTabOrder(primaria_, secundaria_);
    setTabOrder(secundaria_, subdominio_->edit());
    setTabOrder(subdominio_->edit(), areas_);
    // The page's first edit field takes the keys once the page is up.
    QTimer::singleShot(0, subdominio_->edit(), [e = subdominio_->edit()] { e->setFocus(); });
}

IdentificacaoPage::~IdentificacaoPage() = default;

// Opens the picker on the colour now shown and, on a choice, updates store and swatch together. A
// cancelled dialog changes neither and does not mark the form as edited.
QCoro::Task<void> IdentificacaoPage::escolherCor(bool primaria)
{
    QPointer<IdentificacaoPage> self(this);
    std::shared_ptr<IdentificacaoController> c = c_;
    AmostraCorWidget* amostra = primaria ? primaria_ : secundaria_;
    QCoro::Task<std::optional<quint32>> dialogo =
        ColorPickerDialog::show(this, amostra->cor(), primaria ? QStringLiteral("Cor primária") : QStringLiteral("Cor secundária"));
    const std::optional<quint32> cor = co_await std::move(dialogo);
    // amostra belongs to the page, so self must be tested before the swatch is used after the
    // wait.
    if (!self || !cor) co_return;
    c->editado = true;
    if (primaria) c->configuracaoCatalogo->setCorPrimaria(*cor);
    else c->configuracaoCatalogo->setCorSecundaria(*cor);
    amostra->setCor(*cor);
}

bool IdentificacaoPage::alterado() const { return c_->editado; }

// Copies the two text fields into the store; until this runs, the store still has their loaded
// values.
void IdentificacaoPage::guardarFormulario()
{
    c_->configuracaoCatalogo->setSubdominio(subdominio_->texto());
    c_->configuracaoCatalogo->setAreasAtendidas(areas_->toPlainText());
}

// Stops the save by throwing when the subdomain is blank. The test is on trimmed text, so "   " is
// refused too, while the stored value itself is not trimmed here.
void IdentificacaoPage::antesDeSalvar()
{
    guardarFormulario();
    if (c_->configuracaoCatalogo->subdominio.peek().value_or(QString()).trimmed().isEmpty())
        throw AppException(QStringLiteral("Informe um subdomínio."));
}

QCoro::Task<void> IdentificacaoPage::gravar()
{
    // Copied again, so a text changed after antesDeSalvar is still part of what is saved.
    guardarFormulario();
    // Keeps the controller alive through the save, independently of the page.
    std::shared_ptr<IdentificacaoController> c = c_;
    co_await c->save();
}

// Returns the store that was edited, not a copy; text typed since the last guardarFormulario is
// not in it.
QVariant IdentificacaoPage::resultado() const { return QVariant::fromValue(c_->configuracaoCatalogo); }

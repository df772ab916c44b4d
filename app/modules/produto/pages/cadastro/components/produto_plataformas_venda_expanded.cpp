/*
 * Builds the sale-platform section of the product page and keeps it in step with the controller.
 * The constructor makes a block per platform, whose two checkboxes and price field write straight
 * into the controller. State comes back by two routes: atualizar() refills the price texts and
 * then calls atualizarEstados(), while the reaction calls atualizarEstados() alone, which sets
 * visibility, ticks and enabled fields. Blocks are made once and then shown or hidden, not
 * rebuilt.
 */
#include "modules/produto/pages/cadastro/components/produto_plataformas_venda_expanded.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/dashboard/components/expansion_tile_default.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/numero_form_field.h"
#include "modules/produto/pages/produto_secao_textos.h"
#include "shared/components/form/form_fields.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {
constexpr double kPrecoMaximo = 999999999999.0;

// The text is also part of the object names and of the price field's key, so changing a title
// changes those too.
QString tituloPlataforma(EnumPlataformaVenda p)
{
    switch (p) {
    case EnumPlataformaVenda::iFood: return QStringLiteral("iFood");
    case EnumPlataformaVenda::catalogoOnline: return QStringLiteral("Catálogo Online");
    case EnumPlataformaVenda::menuDigital: return QStringLiteral("Menu Digital");
    }
    return {};
}

// The last return answers for menuDigital, and would also answer for a platform added to the enum
// without a test here.
bool emUsoPlataforma(const ProdutoCadastroController& c, EnumPlataformaVenda p)
{
    if (p == EnumPlataformaVenda::iFood) return c.iFoodConfigurado();
    if (p == EnumPlataformaVenda::catalogoOnline) return c.catalogoOnlineAtivado();
    return c.menuDigitalHabilitado();
}
}  // namespace

ProdutoPlataformasVendaExpanded::ProdutoPlataformasVendaExpanded(std::shared_ptr<ProdutoCadastroController> controller,
                                                                 FormGroup* form, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(textoPequenoSecaoProduto(QStringLiteral("Compartilhe este produto com outras plataformas de venda.")));
    for (EnumPlataformaVenda pl : {EnumPlataformaVenda::iFood, EnumPlataformaVenda::catalogoOnline, EnumPlataformaVenda::menuDigital}) {
        Bloco b;
        b.plataforma = pl;
        b.widget = new QWidget;
        b.widget->setObjectName(QStringLiteral("Plataforma ") + tituloPlataforma(pl));
        auto* bl = new QVBoxLayout(b.widget);
        bl->setContentsMargins(0, 4, 0, 4);
        b.vendido = new QCheckBox(tituloPlataforma(pl));
        b.vendido->setObjectName(tituloPlataforma(pl));
        bl->addWidget(b.vendido);
        b.linhaPreco = new QWidget;
        b.linhaPreco->setFixedHeight(90);
        auto* linha = new QHBoxLayout(b.linhaPreco);
        linha->setContentsMargins(0, 0, 0, 0);
        b.usarPreco = new QCheckBox(QStringLiteral("Preço diferente"));
        b.usarPreco->setObjectName(QStringLiteral("Preço diferente ") + tituloPlataforma(pl));
        linha->addWidget(b.usarPreco);
        NumeroFormField::Options o;
        o.label = QStringLiteral("Preço diferente");
        o.key = QStringLiteral("TextForm preco ") + tituloPlataforma(pl);
        o.prefix = QStringLiteral("R$");
        o.permitidos = QStringLiteral(",0123456789");
        o.mascara = {utilvano::InputMasked::currency()};
        // The validator has to exist before the field it asks about, so it looks through this
        // shared cell, filled once the field is built. While the cell holds null the check reports
        // no error.
        auto campo = std::make_shared<NumeroFormField*>(nullptr);
        o.validator = utilvano::InputValidator(
            {std::make_shared<utilvano::CustomValidator>(
                 [campo](const utilvano::OptionalText& t) {
                     // Only a price in use is checked; an emptied one is no number.
                     if (!*campo || !(*campo)->edit()->isEnabled()) return false;
                     // True means an error. Text that makes convertToDouble throw is one, and
                     // blank text is one whether or not it throws, because the return tests for it
                     // after the conversion.
                     try {
                         StringExtension::convertToDouble(t.value_or(QString()).trimmed());
                         return t.value_or(QString()).trimmed().isEmpty();
                     } catch (...) {
                         return true;
                     }
                 },
                 QStringLiteral("Formato inválido")),
             std::make_shared<utilvano::ValorMaximoValidator>(kPrecoMaximo)});
        ProdutoCadastroController* c = c_.get();
        o.onChanged = [c, pl](const QString& t) { c->setPrecoDiferentePlataforma(t, pl); };
        b.preco = new NumeroFormField(o);
        *campo = b.preco;
        linha->addWidget(b.preco, 1);
        bl->addWidget(b.linhaPreco);
        if (form) form->add(b.preco);
        col->addWidget(b.widget);
        // The note sits in the column after the iFood block, not inside it, so atualizarEstados()
        // sets its visibility separately.
        if (pl == EnumPlataformaVenda::iFood) {
            notaIFood_ = textoPequenoSecaoProduto(
                QStringLiteral("O preço de venda do multissabor no iFood será considerado \"Maior preço\"."));
            col->addWidget(notaIFood_);
        }
        blocos_.push_back(b);
    }
    for (Bloco& b : blocos_) {
        const EnumPlataformaVenda pl = b.plataforma;
        ProdutoCadastroController* c = c_.get();
        QPointer<ProdutoPlataformasVendaExpanded> self(this);
        // clicked is sent for the user's clicks and not for setChecked(), so ticks set by
        // atualizarEstados() do not come back here as new choices. The full atualizar() follows
        // because the reaction does not refresh price texts. The QPointer covers a widget
        // destroyed during the controller call.
        connect(b.vendido, &QCheckBox::clicked, this, [c, pl, self](bool v) {
            c->setVendidoNaPlataforma(pl, v);
            if (self) self->atualizar();
        });
        connect(b.usarPreco, &QCheckBox::clicked, this, [c, pl, self](bool v) {
            c->setUsarPrecoDiferentePlataforma(v, pl);
            if (self) self->atualizar();
        });
    }
    auto* titulo = new QLabel(QStringLiteral("Plataformas de venda"));
    titulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
    ExpansionTileDefaultOptions o;
    o.title = titulo;
    o.children = {conteudo};
    o.key = QStringLiteral("Plataformas de venda");
    secao_ = new ExpansionTileDefault(std::move(o));
    secao_->setObjectName(QStringLiteral("Plataformas de venda"));
    fora->addWidget(secao_);

    ProdutoCadastroController* c = c_.get();
    QPointer<ProdutoPlataformasVendaExpanded> self(this);
    // The first function condenses what the section depends on into a string, and a change in it
    // triggers the refresh. With iFood and the digital menu in use, no multissabor, and the
    // product sold at its own price on iFood alone, the part after the address is i-m-110000.
    // Price texts are left out, so typing a price does not refill the field being edited.
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            // The store's address makes a replaced product count as a change even when its flags
            // equal the old ones.
            QString chave = QString::number(quintptr(c->produto().get()));
            chave += c->iFoodConfigurado() ? u'i' : u'-';
            chave += c->catalogoOnlineAtivado() ? u'c' : u'-';
            chave += c->menuDigitalHabilitado() ? u'm' : u'-';
            chave += c->produto()->multissaborHabilitado() ? u'M' : u'-';
            for (EnumPlataformaVenda pl : {EnumPlataformaVenda::iFood, EnumPlataformaVenda::catalogoOnline, EnumPlataformaVenda::menuDigital}) {
                chave += c->vendidoNaPlataforma(pl) ? u'1' : u'0';
                chave += c->usarPrecoDiferente(pl) ? u'1' : u'0';
            }
            return chave;
        },
        [self](const QString&) {
            if (self) self->atualizarEstados();
        });
    atualizar();
}

ProdutoPlataformasVendaExpanded::~ProdutoPlataformasVendaExpanded() = default;

// The pointer leads into blocos_, which is filled in the constructor and not resized later, so it
// holds for the widget's life; nullptr means no block has that platform.
const ProdutoPlataformasVendaExpanded::Bloco* ProdutoPlataformasVendaExpanded::bloco(EnumPlataformaVenda plataforma) const
{
    for (const Bloco& b : blocos_)
        if (b.plataforma == plataforma) return &b;
    return nullptr;
}

// A platform without an entry in precoTexto gets an empty field. The states come last so that
// their validation sees the new texts.
void ProdutoPlataformasVendaExpanded::atualizar()
{
    for (Bloco& b : blocos_) {
        const auto it = c_->precoTexto.find(b.plataforma);
        b.preco->setTextoSemEditar(it == c_->precoTexto.end() ? QString() : it->second);
    }
    atualizarEstados();
}

void ProdutoPlataformasVendaExpanded::atualizarEstados()
{
    const ProdutoCadastroController& c = *c_;
    const bool multi = c.produto.peek()->multissaborHabilitado.peek();
    bool algum = false;
    for (Bloco& b : blocos_) {
        const bool uso = emUsoPlataforma(c, b.plataforma);
        algum = algum || uso;
        b.widget->setVisible(uso);
        const bool vendido = c.vendidoNaPlataforma(b.plataforma);
        b.vendido->setChecked(vendido);
        // A multissabor product shows no price row even where it is sold; on iFood the note below
        // takes its place.
        b.linhaPreco->setVisible(vendido && !multi);
        const bool usar = c.usarPrecoDiferente(b.plataforma);
        b.usarPreco->setChecked(usar);
        b.preco->setFieldEnabled(usar);
        // Must follow the disabling: the format check passes a disabled field, so an error left
        // from when the price was in use goes away.
        if (!usar) b.preco->validate();
    }
    notaIFood_->setVisible(c.iFoodConfigurado.peek() && multi);
    setVisible(algum);
}

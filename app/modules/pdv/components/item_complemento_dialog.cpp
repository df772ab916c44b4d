/*
 * Builds one add-on item for a sale from a typed description and price, and optionally stores it
 * in the catalogue first. The constructor lays out the form and starts a background read of the
 * product; confirmar() validates, runs salvar() and closes the dialog only if that succeeded.
 * salvar() refuses duplicates, stores the item when asked and puts the result in a shared holder.
 * show() keeps its own reference to that holder, so it can read the answer after the dialog has
 * closed.
 */
#include "modules/pdv/components/item_complemento_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/pdv/pdv_controller.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/pages/numero_form_field.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/stores/prod_complemento_store.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/form_fields.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {

// Upper limit handed to the validator of the price field.
constexpr double kPrecoMaximoItemComplemento = 999999999999.0;

// Form in which two descriptions are compared: " Bacon" and "bacon " both become "BACON". A
// missing text counts as empty.
QString chaveDescricaoComplemento(const std::optional<QString>& texto) { return texto.value_or(QString()).trimmed().toUpper(); }

}  // namespace

AdicionarComplementoItemDialog::AdicionarComplementoItemDialog(QWidget* context, std::shared_ptr<PdvController> controller,
                                                               QString idProduto, std::vector<ComplementoItemPtr> candidatos,
                                                               Grupo grupo)
    : DefaultDialog(context, new QWidget,
                    [] {
                        // Built in a lambda because the base class is constructed before the
                        // members, so nothing here may use this object's fields.
                        DefaultDialog::Options o;
                        o.title = QStringLiteral("Item complemento");
                        o.textCancelButton = QStringLiteral("CANCELAR");
                        o.width = 420;
                        // The handler receives the base type; the downcast holds because these
                        // options are given only to this class. The task is detached, and
                        // confirmar() itself catches what the saving throws.
                        o.actions = {DialogAction::text(
                            QStringLiteral("CONFIRMAR"),
                            [](DefaultDialog& d) { detach(static_cast<AdicionarComplementoItemDialog&>(d).confirmar()); },
                            QStringLiteral("Btn Confirmar item complemento"))};
                        return o;
                    }()),
      c_(std::move(controller)), candidatos_(std::move(candidatos)), grupo_(std::move(grupo))
{
    setObjectName(QStringLiteral("AdicionarComplementoItemDialog"));
    setBarrierDismissible(false);
    form_ = new FormGroup(this);
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    TextFormField::Options d;
    d.label = QStringLiteral("Descrição");
    d.key = QStringLiteral("TextForm descricao complemento");
    d.validator = utilvano::InputValidator({}, true);
    descricao_ = new TextFormField(d);
    form_->add(descricao_);
    col->addWidget(descricao_);

    NumeroFormField::Options p;
    // Marked like the required text fields.
    p.label = QStringLiteral("* Preço de custo");
    p.key = QStringLiteral("TextForm preco complemento");
    p.prefix = QStringLiteral("R$");
    p.permitidos = QStringLiteral(",0123456789");
    p.mascara = {utilvano::InputMasked::currency()};
    p.validator = utilvano::InputValidator({std::make_shared<utilvano::ValorMaximoValidator>(kPrecoMaximoItemComplemento)}, true);
    preco_ = new NumeroFormField(p);
    preco_->setTextoSemEditar(QStringLiteral("0,00"));
    form_->add(preco_);
    col->addWidget(preco_);

    CheckboxFormField::Options s;
    // Mirrors the box in a plain flag that salvar() reads; both start as false.
    s.onValueChanged = [this](bool v) { salvarNoCatalogo_ = v; };
    salvar_ = new CheckboxFormField(QStringLiteral("Salvar novo item"), false, s);
    col->addWidget(salvar_);

    // Enter in either field does the same as the button; ocupado_ absorbs a repeated confirmation.
    for (QLineEdit* e : {descricao_->edit(), preco_->edit()})
        QObject::connect(e, &QLineEdit::returnPressed, this, [this] { detach(confirmar()); });
    descricao_->edit()->setFocus();

    // Read once, without waiting: a confirmation before it arrives skips only the iFood steps.
    if (c_ && c_->complementos().produto && !idProduto.isEmpty()) {
        // The dialog may be closed and deleted before the read returns, so the task holds a
        // guarded pointer instead of using this.
        QPointer<AdicionarComplementoItemDialog> self(this);
        auto leitor = c_->complementos().produto;
        // Captures nothing on purpose: the task outlives this lambda object, and captures would
        // die with it when the constructor ends. Parameters taken by value are kept in the
        // coroutine's own frame.
        auto carga = [](QPointer<AdicionarComplementoItemDialog> dialogo, std::function<std::optional<ProdutoDto>(const QString&)> ler,
                        QString id) -> QCoro::Task<void> {
            try {
                auto t = Background::run([ler, id] { return ler(id); });
                std::optional<ProdutoDto> lido = co_await std::move(t);
                // Stored only if the dialog still exists and a record was found; otherwise
                // produto_ stays null.
                if (dialogo && lido) dialogo->produto_ = std::make_shared<const ProdutoDto>(std::move(*lido));
            } catch (...) {
                // Without the record only the iFood queue is skipped.
            }
        };
        detach(carga(self, leitor, idProduto));
    }
}

QCoro::Task<void> AdicionarComplementoItemDialog::confirmar()
{
    // A second Enter or click while the saving is suspended ends here, so the item is not saved
    // twice.
    if (ocupado_) co_return;
    if (!form_->validate()) co_return;
    ocupado_ = true;
    QPointer<AdicionarComplementoItemDialog> self(this);
    // Carried out of the catch block, where co_await is not allowed, to be shown below.
    std::exception_ptr falha;
    try {
        auto gravacao = salvar();
        co_await std::move(gravacao);
    } catch (...) {
        falha = std::current_exception();
    }
    // The dialog may have been destroyed during the wait; from here no member may be touched
    // without this check.
    if (!self) co_return;
    // Released before the error is shown, so that the operator can correct the fields and confirm
    // again.
    ocupado_ = false;
    if (falha) {
        auto erro = ErrorDialog::show(this, falha);
        co_await std::move(erro);
        co_return;
    }
    // Any valid value tells show() that the item was confirmed; the item itself travels in
    // resultado_.
    closeWith(true);
}

QCoro::Task<void> AdicionarComplementoItemDialog::salvar()
{
    const QString digitada = descricao_->text();
    const QString chave = chaveDescricaoComplemento(digitada);
    // The description has to be unique within its group only: "bacon" clashes with "Bacon" of the
    // same group, but not with one of another group. The group's name is compared exactly, without
    // trimming or changing case.
    for (const ComplementoItemPtr& c : candidatos_)
        if (c->descricaoComplemento.peek().value_or(QString()) == grupo_.nome && chaveDescricaoComplemento(c->descricao.peek()) == chave)
            throw AppException(QStringLiteral("Já existe um item com essa descrição."));

    ProdComplementoItemStore store(ProdComplementoItemStore::Campos{.idComplemento = grupo_.id});
    action([&] {
        store.descricao = std::optional<QString>(digitada);
        // The thousands dots go before the conversion: "1.234,56" is handed over as "1234,56".
        store.preco = std::optional<double>(numeroDoTexto(QString(preco_->text()).remove(QLatin1Char('.'))));
    });
    // Without the catalogue step below, this record goes to the sale just as it was typed.
    ProdComplementoItemDto registro = store.toDto();

    if (salvarNoCatalogo_ && c_) {
        const PdvComplementosServicos& s = c_->complementos();
        // Checked before the progress dialog opens; confirmar() shows the exception and the form
        // stays open.
        if (!s.complementoItens) throw AppException(QStringLiteral("Cadastro de itens de complemento não disponível."));
        const bool ativa = s.baseCentralizadaAtiva && s.baseCentralizadaAtiva();
        // The operation works on its own copies rather than on the dialog. The product is taken as
        // it stands now, so a read that finishes later does not change which queues are used.
        auto servico = s.complementoItens;
        auto fila = s.gerarSincronizacaoIFood;
        auto produto = produto_;
        std::function<QCoro::Task<ProdComplementoItemDto>(LoadingDialogController&)> operacao =
            [servico, fila, produto, registro, ativa](LoadingDialogController&) -> QCoro::Task<ProdComplementoItemDto> {
            ProdComplementoItemDto r = registro;
            // Mutable so that save receives a record it may change; the record is then returned,
            // which brings any such change back here.
            auto t = Background::run([servico, r, ativa]() mutable {
                servico->save(r, ativa);
                return r;
            });
            r = co_await std::move(t);
            // Queued only once the item is stored: a refused save must not send the subgroup.
            if (fila && produto && produto->prodSubgrupo->idSubgrupoIFood && produto->prodSubgrupo->base.id)
                fila(QStringLiteral("prod_subgrupo"), *produto->prodSubgrupo->base.id);
            // Independent of the subgroup above: a product sold on iFood is queued even when its
            // subgroup has no iFood id.
            if (fila && produto && produto->vendidoNoIFood && produto->base.id) fila(QStringLiteral("produto"), *produto->base.id);
            co_return ProdComplementoItemDto(r);
        };
        auto progresso = LoadingDialog::inProgress<ProdComplementoItemDto>(
            this, ativa ? QStringLiteral("Salvando na nuvem...") : QStringLiteral("Salvando..."), operacao);
        // The stored record replaces the typed one. If the saving throws, the lines below do not
        // run and resultado_ stays empty.
        registro = co_await std::move(progresso);
    }

    ProdComplementoDto grupo;
    // The group's own id: the sale's add-on row refers to it.
    grupo.base.id = grupo_.id;
    grupo.nome = grupo_.nome;
    grupo.limiteMinimo = grupo_.limiteMinimo;
    grupo.limiteMaximo = grupo_.limiteMaximo;
    *resultado_ = VendaItemComplementoItemStoreFactory::fromWithComplementoDto(grupo, registro);
}

QCoro::Task<ComplementoItemPtr> AdicionarComplementoItemDialog::show(QWidget* context, std::shared_ptr<PdvController> controller,
                                                                     QString idProduto, std::vector<ComplementoItemPtr> candidatos,
                                                                     Grupo grupo)
{
    auto* d = new AdicionarComplementoItemDialog(context, std::move(controller), std::move(idProduto), std::move(candidatos), std::move(grupo));
    // Taken before the wait, because the dialog must not be read once it has closed.
    std::shared_ptr<ComplementoItemPtr> resultado = d->resultado_;
    auto espera = d->showAndWait();
    const QVariant r = co_await std::move(espera);
    // An invalid value means that the dialog was left without confirming; the caller gets a null
    // pointer.
    if (!r.isValid()) co_return ComplementoItemPtr();
    co_return ComplementoItemPtr(*resultado);
}

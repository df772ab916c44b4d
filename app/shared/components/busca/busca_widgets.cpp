#include "shared/components/busca/busca_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {

template <typename T>
QString nomeDe(const std::optional<T>& record)
{
    if (!record) return QString();
    if constexpr (requires { record->nomeFantasia; }) return record->nomeFantasia.value_or(QString());
    else return record->nome.value_or(QString());
}

// Errors of these searches are not the widget's: they go to the error log of detached work.
template <typename C, typename Fn>
void runDetached(std::shared_ptr<C> controller, Fn select)
{
    detach([](std::shared_ptr<C> c, Fn s) -> QCoro::Task<void> { co_await s(*c); }(std::move(controller), select));
}

}  // namespace

EntidadeBuscaWidget::EntidadeBuscaWidget(const QString& caption, Layout layout, QWidget* parent)
    : QWidget(parent), captionText_(caption), layout_(layout)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    caption_ = new QLabel(caption, content_);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
    column_->addWidget(caption_);
    column_->addSpacing(15);
}

void EntidadeBuscaWidget::build(std::function<void()> onTap, std::function<void()> onClear)
{
    if (layout_.spacerAfterCaption) column_->addWidget(new DefaultSizedBox(15, content_));
    BuscaWidget::Options o;
    o.label = captionText_;
    o.onTap = std::move(onTap);
    o.onClear = std::move(onClear);
    busca_ = new BuscaWidget(std::move(o), content_);
    column_->addWidget(busca_);
    if (layout_.trailingSpacer) column_->addWidget(new DefaultSizedBox(15, content_));
}

void EntidadeBuscaWidget::setContentShown(bool shown) { content_->setVisible(shown); }
bool EntidadeBuscaWidget::contentShown() const { return !content_->isHidden(); }

void EntidadeBuscaWidget::follow(std::function<QString()> text)
{
    busca_->setText(text());
    QPointer<BuscaWidget> field(busca_);
    reactions_.push_back(std::make_shared<Reaction<QString>>(std::move(text), [field](const QString& t) {
        if (field) field->setText(t);
    }));
}

void EntidadeBuscaWidget::followFlag(std::function<bool()> value, std::function<void(bool)> apply)
{
    apply(value());
    QPointer<EntidadeBuscaWidget> self(this);
    reactions_.push_back(std::make_shared<Reaction<bool>>(std::move(value), [self, apply](const bool& v) {
        if (self) apply(v);
    }));
}

ClienteBuscaWidget::ClienteBuscaWidget(std::shared_ptr<ClienteBuscaWidgetController> controller, QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Cliente"), {}, parent), controller_(std::move(controller))
{
    build([c = controller_] { runDetached(c, [](ClienteBuscaWidgetController& x) { return x.selecionarCliente(); }); },
          [c = controller_] { c->setCliente(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->cliente()); });
}

FornecedorBuscaWidget::FornecedorBuscaWidget(std::shared_ptr<FornecedorBuscaWidgetController> controller, QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Fornecedor"), {.spacerAfterCaption = true, .trailingSpacer = false}, parent),
      controller_(std::move(controller))
{
    build([c = controller_] {
        runDetached(c, [](FornecedorBuscaWidgetController& x) { return x.selecionarFornecedor(); });
    },
          [c = controller_] { c->setFornecedor(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->fornecedor()); });
}

OperadorBuscaWidget::OperadorBuscaWidget(std::shared_ptr<OperadorBuscaWidgetController> controller, const QString& label,
                                         QWidget* parent)
    : EntidadeBuscaWidget(label, {}, parent), controller_(std::move(controller))
{
    build([c = controller_] {
        if (!c->operadorAdmin()) return;
        runDetached(c, [](OperadorBuscaWidgetController& x) { return x.selecionarOperador(); });
    },
          [c = controller_] { c->setOperador(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->operador()); });
    followFlag([c = controller_.get()] { return c->operadorAdmin(); }, [this](bool admin) { applyLock(admin); });
}

void OperadorBuscaWidget::applyLock(bool admin)
{
    busca()->setFieldEnabled(admin);
    busca()->setShowClear(admin ? std::nullopt : std::optional<bool>(false));
}

DispositivoBuscaWidget::DispositivoBuscaWidget(std::shared_ptr<DispositivoBuscaWidgetController> controller,
                                               QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Dispositivo"), {}, parent), controller_(std::move(controller))
{
    build([c = controller_] {
        runDetached(c, [](DispositivoBuscaWidgetController& x) { return x.selecionarDispositivo(); });
    },
          [c = controller_] { c->setDispositivo(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->dispositivo()); });
    followFlag([c = controller_.get()] { return c->visibility(); }, [this](bool v) { setContentShown(v); });
    runDetached(controller_, [](DispositivoBuscaWidgetController& x) { return x.init(); });
}

TaxaServicoBuscaWidget::TaxaServicoBuscaWidget(std::shared_ptr<TaxaServicoBuscaWidgetController> controller,
                                               QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Taxa de serviço"), {}, parent), controller_(std::move(controller))
{
    QPointer<QWidget> self(this);
    build([c = controller_, self] {
        detach([](std::shared_ptr<TaxaServicoBuscaWidgetController> ctl, QPointer<QWidget> w) -> QCoro::Task<void> {
            std::exception_ptr error;
            try {
                co_await ctl->selecionarTaxaServico();
            } catch (...) {
                error = std::current_exception();
            }
            if (error && w) co_await ErrorDialog::show(w, error);
        }(c, self));
    },
          [c = controller_] { c->setTaxaServico(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->taxaServico()); });
}

/*
 * Shows a searchable tick list of products and gives back the rows that matter to the caller. Each
 * product gets a row store, and the list widget mirrors those stores by position. Ticking writes
 * to the store, searching just hides items, and saving filters the rows, asks the caller's check
 * and then closes. The result travels in a shared optional that the dialog fills and show reads
 * after the wait.
 */
#include "modules/administrativo/ponto_impressao_config/components/selecionar_produtos_dialog.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/list/record_list_controller.h"

// A product is ticked when its id occurs in pre; the tick state of the pre row itself is not
// looked at. The new row starts with both its initial and its current mark set to that result.
ProdutoSelecionarLista SelecionarProdutosDialog::linhasIniciais(const std::vector<ProdutoDto>& produtos, const ProdutoSelecionarLista& pre)
{
    ProdutoSelecionarLista out;
    out.reserve(produtos.size());
    for (const ProdutoDto& p : produtos) {
        const bool marcado = std::any_of(pre.begin(), pre.end(), [&](const auto& l) { return l->produto.base.id == p.base.id; });
        out.push_back(std::make_shared<ProdutoSelecionarStore>(p, marcado, marcado));
    }
    return out;
}

// Keeps rows that are ticked now or were ticked at the start. If A was preselected and unticked, B
// newly ticked and C left alone, the result is A and B, so the caller can see that A was removed.
// The row stores are shared, not copied.
ProdutoSelecionarLista SelecionarProdutosDialog::linhasSalvas(const ProdutoSelecionarLista& linhas)
{
    ProdutoSelecionarLista out;
    for (const auto& l : linhas)
        if (l->selecionado.peek() || l->iniciouSelecionado) out.push_back(l);
    return out;
}

namespace {

class SelecionarProdutosDialogo : public DefaultDialog {
public:
    // The title is read for the base class before o is moved into o_, since the base is
    // initialised first.
    SelecionarProdutosDialogo(QWidget* context, SelecionarProdutosDialog::Options o,
                              std::shared_ptr<std::optional<ProdutoSelecionarLista>> resultado)
        : DefaultDialog(context, new QWidget, opcoes(o.titulo)), o_(std::move(o)), resultado_(std::move(resultado))
    {
        setObjectName(QStringLiteral("SelecionarProdutosDialog"));
        linhas_ = SelecionarProdutosDialog::linhasIniciais(o_.produtos, o_.preSelecionados);
        auto* col = new QVBoxLayout(content());
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto* instrucao = new QLabel(o_.instrucao);
        instrucao->setWordWrap(true);
        col->addWidget(instrucao);
        busca_ = new QLineEdit;
        busca_->setObjectName(QStringLiteral("buscaProdutos"));
        busca_->setPlaceholderText(QStringLiteral("Digite para buscar"));
        col->addWidget(busca_);
        lista_ = new QListWidget;
        lista_->setObjectName(QStringLiteral("listaProdutos"));
        lista_->setMinimumHeight(160);
        lista_->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #E0E0E0; border-radius: 6px; } "
                                             "QListWidget::item { padding: 6px 4px; }"));
        // Items are added in the order of linhas_, which lets the change handler find a store by
        // its row number.
        for (const auto& l : linhas_) {
            auto* item = new QListWidgetItem(l->produto.descricao.value_or(QString()), lista_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(l->selecionado.peek() ? Qt::Checked : Qt::Unchecked);
        }
        col->addWidget(lista_, 1);
        // Connected after the list is filled, so the initial ticks do not fire it. It relies on
        // item and store positions matching: sorting the widget or removing an item would make
        // ticks land on the wrong product.
        connect(lista_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            linhas_[size_t(lista_->row(item))]->selecionado = item->checkState() == Qt::Checked;
        });
        // Space ticks the current row as the list does; Enter too.
        connect(lista_, &QListWidget::itemActivated, this, [](QListWidgetItem* item) {
            // Changing the state here fires itemChanged, which updates the store.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        });
        // Each typed word must occur in the folded name, in whatever order. An empty search has no
        // words, so the whole list shows. Hidden items keep their ticks and are still saved.
        connect(busca_, &QLineEdit::textChanged, this, [this](const QString& t) {
            const QStringList palavras = RecordListController<ProdutoDto>::folded(t).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (int i = 0; i < lista_->count(); ++i) {
                const QString nome = RecordListController<ProdutoDto>::folded(lista_->item(i)->text());
                const bool mostra = std::all_of(palavras.begin(), palavras.end(), [&](const QString& w) { return nome.contains(w); });
                lista_->item(i)->setHidden(!mostra);
            }
        });
        busca_->setFocus();
    }

    QCoro::Task<void> salvar()
    {
        // A second press of save while the check is still waiting does nothing.
        if (salvando_) co_return;
        salvando_ = true;
        // The dialog may be destroyed during the wait, so this pointer is tested before a member
        // is touched again.
        QPointer<SelecionarProdutosDialogo> self(this);
        const ProdutoSelecionarLista linhas = SelecionarProdutosDialog::linhasSalvas(linhas_);
        std::optional<bool> resposta;
        // A coroutine cannot co_await inside a catch block, so the exception is kept and shown
        // afterwards. The dialog then stays open for another try.
        std::exception_ptr erro;
        try {
            if (o_.verificar) {
                QCoro::Task<std::optional<bool>> verificando = o_.verificar(linhas);
                resposta = co_await std::move(verificando);
            }
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        salvando_ = false;
        if (erro) {
            QCoro::Task<void> mostrando = ErrorDialog::show(this, erro);
            co_await std::move(mostrando);
            co_return;
        }
        // Just an explicit false stops the save. True and an empty answer both go on, and the
        // answer is empty when there is no verificar.
        if (resposta == false) co_return;
        *resultado_ = linhas;
        // The result is stored before closing because show reads it as soon as its wait ends.
        closeWith(true);
    }

private:
    // Static because it runs while the base class is being built, before this object's members
    // exist.
    static DefaultDialog::Options opcoes(const QString& titulo)
    {
        DefaultDialog::Options o;
        o.title = titulo;
        o.width = 500;
        o.scrollable = false;
        o.actions = {DialogAction::text(
            QStringLiteral("SALVAR"), [](DefaultDialog& d) { detach(static_cast<SelecionarProdutosDialogo&>(d).salvar()); },
            QStringLiteral("salvar"))};
        return o;
    }
    SelecionarProdutosDialog::Options o_;
    std::shared_ptr<std::optional<ProdutoSelecionarLista>> resultado_;
    ProdutoSelecionarLista linhas_;
    QLineEdit* busca_ = nullptr;
    QListWidget* lista_ = nullptr;
    bool salvando_ = false;
};

}  // namespace

QCoro::Task<std::optional<ProdutoSelecionarLista>> SelecionarProdutosDialog::show(QWidget* context, Options options)
{
    // The answer outlives the dialog, which deletes itself once closed.
    auto resultado = std::make_shared<std::optional<ProdutoSelecionarLista>>();
    // The dialog shares the result holder, which is still empty if the user leaves without saving.
    auto* d = new SelecionarProdutosDialogo(context, std::move(options), resultado);
    QCoro::Task<QVariant> aberto = d->showAndWait();
    co_await std::move(aberto);
    co_return *resultado;
}

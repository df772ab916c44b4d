/*
 * Builds a page from the arguments it receives: the constructor hands them to the controller,
 * copies the operations into a shared vector that feeds the list, and redraws the frame's state
 * when the report-loading flag changes. The rows are set once, in the constructor. The title comes
 * from the arguments, the footer total from the controller.
 */
#include "modules/relatorios/submodules/totais_por_forma_pagamento/operacoes_por_forma_pagamento_rel_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_controller.h"
#include "utilvano/extensions/double_extension.h"

OperacoesPorFormaPagamentoRelPage::OperacoesPorFormaPagamentoRelPage(std::shared_ptr<OperacoesPorFormaPagamentoRelController> controller,
                                                                     const OperacoesPorFormaPagamentoArgs& args, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("operacoesPorFormaPagamentoRelPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    // Must come before the first mostrar(), which reads the total from the controller. It throws
    // if the controller was already initialised, so each page needs its own.
    controller_->init(args);

    RelatorioFrame::Opcoes op;
    op.titulo = FormaPagamento::descricao(args.totalPorFormaPagamento.formaPagamento);
    op.nome = QStringLiteral("operacoesPorFormaPagamento");
    op.cabecalhoEsquerda = QStringLiteral("Operação");
    op.cabecalhoDireita = QStringLiteral("Valor");
    op.mensagemVazio = QStringLiteral("Nenhuma operação realizada com a forma de pagamento selecionada.");
    op.exportar = [c = controller_](bool pdf) { return pdf ? c->exportarParaPdf() : c->exportarParaCsv(); };
    frame_ = new RelatorioFrame(std::move(op));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame_);

    // One copy shared by both callbacks, so the rows stay valid after the args reference has gone.
    auto ops = std::make_shared<const std::vector<FechamentoCaixaOperacaoItem>>(args.totalPorFormaPagamento.operacoes);
    RelatorioLinhas l;
    l.count = static_cast<int>(ops->size());
    l.linha = [ops](int i) { return OperacoesPorFormaPagamentoRelController::linhaTela((*ops)[static_cast<size_t>(i)]); };
    // Counted from the same line that linha returns, so the two cannot disagree.
    l.subs = [ops](int i) { return static_cast<int>(OperacoesPorFormaPagamentoRelController::linhaTela((*ops)[static_cast<size_t>(i)]).subs.size()); };
    frame_->setLinhas(std::move(l));

    QPointer<OperacoesPorFormaPagamentoRelPage> self(this);
    auto* c = controller_.get();
    reacao_ = std::make_unique<Reaction<bool>>([c] { return c->loadingReport(); }, [self](const bool&) {
        if (self) self->mostrar();
    });
    mostrar();
}

// Stops the reaction before the rest of the page is torn down.
OperacoesPorFormaPagamentoRelPage::~OperacoesPorFormaPagamentoRelPage() { reacao_.reset(); }

void OperacoesPorFormaPagamentoRelPage::mostrar()
{
    const auto& total = controller_->totalPorFormaPagamento();
    RelatorioFrame::Estado e;
    e.gerando = controller_->loadingReport.peek();
    // No filter runs here: the operations arrive with the arguments, so the page counts as
    // filtered from the start.
    e.filtrado = true;
    e.temLinhas = total && !total->operacoes.empty();
    e.direitaRotulo = QStringLiteral("Total");
    e.direitaValor = DoubleExtension::money(total ? total->total() : 0.0);
    frame_->mostrar(e);
}

/*
 * Collects a month, a year and an optional CPF/CNPJ and passes them to a shared controller, from
 * which the files are then generated. Data flows one way, from widgets to controller, so the
 * constructor has to give both sides the same starting month and year. The button and the Enter
 * key in the document field both lead to gerarArquivo(), which allows one run at a time.
 */
#include "modules/administrativo/paf/components/vendas_identificadas_pelo_cpf_cnpj_paf_nfce_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/administrativo/paf/components/gerar_arquivo_paf_nfce.h"
#include "modules/administrativo/paf/controllers/vendas_identificadas_pelo_cpf_cnpj_paf_nfce_controller.h"
#include "shared/plugins/share_plugin.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"

namespace {

// The caption isn't tied to its field as a buddy, so the fields are given accessible names of
// their own.
QLabel* rotulo(const QString& texto, QWidget* parent)
{
    auto* l = new QLabel(texto, parent);
    l->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    return l;
}

}  // namespace

VendasIdentificadasPeloCpfCnpjPAFNFCeDialog::VendasIdentificadasPeloCpfCnpjPAFNFCeDialog(
    QWidget* context, std::shared_ptr<VendasIdentificadasPeloCpfCnpjPAFNFCeController> controller, SharePlugin* share, QDate hoje)
    : DefaultDialog(context, new QWidget,
                    opcoesArquivoPAFNFCe(QStringLiteral("Saídas identificadas pelo CPF/CNPJ do PAF-NFC-e"),
                                         [](DefaultDialog& d) {
                                             detach(static_cast<VendasIdentificadasPeloCpfCnpjPAFNFCeDialog&>(d).gerarArquivo());
                                         })),
      controller_(std::move(controller)), share_(share)
{
    setObjectName(QStringLiteral("vendas identificadas pelo cpf cnpj"));
    VendasIdentificadasPeloCpfCnpjPAFNFCeController* c = controller_.get();
    const QDate mesPassado = VendasIdentificadasPeloCpfCnpjPAFNFCeController::mesPassado(hoje);
    // Written directly because the combo boxes are connected only after their first selection is
    // made; without these two calls the controller wouldn't receive the month and year shown on
    // screen.
    c->setMes(mesPassado.month());
    c->setAno(mesPassado.year());

    auto* grade = new QGridLayout(content());
    grade->setContentsMargins(0, 0, 0, 0);
    grade->setHorizontalSpacing(12);
    grade->setVerticalSpacing(4);
    mes_ = new QComboBox(content());
    mes_->setObjectName(QStringLiteral("Mês"));
    mes_->setAccessibleName(QStringLiteral("Mês"));
    // The number is stored as item data too, so findData() and the handlers below work with the
    // int and don't parse the label.
    for (int m = 1; m <= 12; ++m) mes_->addItem(QString::number(m), m);
    mes_->setCurrentIndex(mes_->findData(mesPassado.month()));
    ano_ = new QComboBox(content());
    ano_->setObjectName(QStringLiteral("Ano"));
    ano_->setAccessibleName(QStringLiteral("Ano"));
    // Offers four years, newest first: for a date in 2025 they are 2025, 2024, 2023 and 2022. The
    // previous year has to be among them, since in January the previous month is December of that
    // year.
    for (int a = hoje.year(); a > hoje.year() - 4; --a) ano_->addItem(QString::number(a), a);
    ano_->setCurrentIndex(ano_->findData(mesPassado.year()));
    grade->addWidget(rotulo(QStringLiteral("Mês"), content()), 0, 0);
    grade->addWidget(rotulo(QStringLiteral("Ano"), content()), 0, 1);
    grade->addWidget(mes_, 1, 0);
    grade->addWidget(ano_, 1, 1);
    grade->setColumnStretch(0, 1);
    grade->setColumnStretch(1, 1);
    // The index is -1 when a combo box has no selection, and then the controller keeps its last
    // value.
    connect(mes_, &QComboBox::currentIndexChanged, this, [this, c](int i) {
        if (i >= 0) c->setMes(mes_->itemData(i).toInt());
    });
    connect(ano_, &QComboBox::currentIndexChanged, this, [this, c](int i) {
        if (i >= 0) c->setAno(ano_->itemData(i).toInt());
    });

    grade->addWidget(rotulo(QStringLiteral("CPF/CNPJ"), content()), 2, 0, 1, 2);
    cpfCnpj_ = new QLineEdit(content());
    cpfCnpj_->setObjectName(QStringLiteral("CPF/CNPJ"));
    cpfCnpj_->setAccessibleName(QStringLiteral("CPF/CNPJ"));
    cpfCnpj_->setInputMethodHints(Qt::ImhDigitsOnly);
    utilvano::LineEditFormatter::install(cpfCnpj_, {utilvano::InputMasked::cnpjCpf()});
    grade->addWidget(cpfCnpj_, 3, 0, 1, 2);
    // The controller gets the text as it stands in the field; nothing is stripped here.
    connect(cpfCnpj_, &QLineEdit::textChanged, this, [c](const QString& t) { c->setCpfCnpj(t); });
    // Enter can arrive while a run started by the button is still going; the gerando_ check in
    // gerarArquivo() then ignores it.
    connect(cpfCnpj_, &QLineEdit::returnPressed, this, [this] { detach(gerarArquivo()); });
}

QCoro::Task<void> VendasIdentificadasPeloCpfCnpjPAFNFCeDialog::show(QWidget* context,
                                                                    std::shared_ptr<VendasIdentificadasPeloCpfCnpjPAFNFCeController> controller,
                                                                    SharePlugin* share)
{
    auto* d = new VendasIdentificadasPeloCpfCnpjPAFNFCeDialog(context, std::move(controller), share);
    // Puts the keyboard on the first field, the month, before the dialog is shown.
    d->mes_->setFocus();
    co_await d->showAndWait();
}

QCoro::Task<void> VendasIdentificadasPeloCpfCnpjPAFNFCeDialog::gerarArquivo()
{
    // gerando_ is set before the first suspension, so a second call sees it and returns without
    // generating again.
    if (gerando_ || isClosed()) co_return;
    gerando_ = true;
    QPointer<VendasIdentificadasPeloCpfCnpjPAFNFCeDialog> self(this);
    // The lambda owns a reference to the controller, which therefore outlives the dialog if that
    // is destroyed during the wait. The QPointer tells whether gerando_ may still be written
    // afterwards.
    auto c = controller_;
    SharePlugin& share = share_ ? *share_ : SharePlugin::instance();
    QCoro::Task<void> t = gerarECompartilharArquivosPAFNFCe(
        this, share, [c] { return c->gerarArquivosVendasIdentificadasPeloCpfCnpj(); },
        QStringLiteral("Vendas identificadas pelo CPF CNPJ PAF-NFC-e"), QStringLiteral("Vendas identificadas pelo CPF/CNPJ PAF-NFC-e"));
    co_await std::move(t);
    if (self) gerando_ = false;
}

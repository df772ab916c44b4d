/*
 * Builds the widget for one fiscal note in a list, as a grid of two rows and two columns. The date
 * and the situation badge go on top, the number and the value below. The colour function decides
 * both the badge's tint and whether there is a badge at all.
 */
#include "modules/relatorios/submodules/notas_fiscais/nota_fiscal_rel_item.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/double_extension.h"

namespace NotaFiscalRelItem {

std::optional<QColor> corSituacao(std::optional<EnumSituacaoNotaFiscal> situacao)
{
    if (!situacao) return std::nullopt;
    // There is no default case, so a compiler that warns on incomplete switches can point out a
    // newly added situation; until handled, it falls to the final return and gets no badge.
    switch (*situacao) {
    case EnumSituacaoNotaFiscal::autorizada:
        return QColor(0x43, 0xA0, 0x47);
    case EnumSituacaoNotaFiscal::cancelada:
        return QColor(0xE5, 0x39, 0x35);
    case EnumSituacaoNotaFiscal::naoEnviada:
        return QColor(0xFB, 0x8C, 0x00);
    case EnumSituacaoNotaFiscal::denegada:
        return QColor(0xFD, 0xD8, 0x35);
    case EnumSituacaoNotaFiscal::indefinida:
        return QColor(0x75, 0x75, 0x75);
    case EnumSituacaoNotaFiscal::loteEmProcessamento:
        break;
    }
    return std::nullopt;
}

QWidget* criar(const NotaFiscalDto& nota, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("notaFiscalRelItem"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 8, 0, 8);
    g->setHorizontalSpacing(16);
    g->setVerticalSpacing(4);

    // Created without a parent: adding it to the grid makes it a child of w, as happens to the
    // labels, so deleting w frees the whole row.
    auto* data = new QWidget;
    auto* d = new QHBoxLayout(data);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(4);
    auto* calendario = new QLabel;
    const QString fonte = AppIcons::fontFamily();
    // Both the glyph and the font are required; if either is absent the label stays empty instead
    // of showing an unrelated character.
    if (const char32_t cp = AppIcons::codepoint(QStringLiteral("calendar_today")); cp && !fonte.isEmpty()) {
        calendario->setText(QString::fromUcs4(&cp, 1));
        calendario->setStyleSheet(QStringLiteral("font-family: '%1'; font-size: 14px; color: #616161;").arg(fonte));
    }
    d->addWidget(calendario);
    auto* quando = new QLabel(nota.dataHoraEmissao ? nota.dataHoraEmissao->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString());
    quando->setObjectName(QStringLiteral("emissao"));
    d->addWidget(quando);
    d->addStretch(1);
    g->addWidget(data, 0, 0);

    // A colour comes back only for a situation that is set, which is why the dereference inside
    // needs no test of its own.
    if (const std::optional<QColor> cor = corSituacao(nota.situacao)) {
        auto* badge = new QLabel(SituacaoNotaFiscal::descricao(*nota.situacao));
        badge->setObjectName(QStringLiteral("situacao"));
        // One colour serves twice, solid for the text and at 10% for the background: an authorised
        // note gives #43a047 over rgba(67, 160, 71, 10%).
        badge->setStyleSheet(QStringLiteral("font-size: 11px; color: %1; background: rgba(%2, %3, %4, 10%); border-radius: 6px; "
                                            "padding: 3px 7px;")
                                 .arg(cor->name())
                                 .arg(cor->red())
                                 .arg(cor->green())
                                 .arg(cor->blue()));
        g->addWidget(badge, 0, 1, Qt::AlignRight);
    }

    auto* numero = new QLabel(Modelo::descricao(nota.modelo) + QStringLiteral(" Núm/Série: %1/%2").arg(nota.numero).arg(nota.serie));
    numero->setObjectName(QStringLiteral("numeroSerie"));
    g->addWidget(numero, 1, 0);
    auto* valor = new QLabel(DoubleExtension::money(nota.valorTotal));
    valor->setObjectName(QStringLiteral("valor"));
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (nota.situacao == EnumSituacaoNotaFiscal::cancelada) valor->setStyleSheet(QStringLiteral("color: #E53935;"));
    g->addWidget(valor, 1, 1);
    // Column 0 takes the spare width, keeping the badge and the value against the right edge.
    g->setColumnStretch(0, 1);
    return w;
}

}  // namespace NotaFiscalRelItem

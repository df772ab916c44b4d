#include "modules/pagamento_integrado/components/parcelamento_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/stores/observable.h"

namespace {

struct Estado {
    int pagina = 0;
    std::optional<EnumTipoParcelamentoPos> tipo;
    int numero = 2;
    QString digitado;
    bool salvando = false;
};

QPushButton* linhaTipo(EnumTipoParcelamentoPos t, QWidget* parent)
{
    QString texto = QStringLiteral("%1 - %2").arg(int(t)).arg(TipoParcelamentoPos::descricao(t));
    const QString dica = TipoParcelamentoPos::dica(t);
    if (!dica.isEmpty()) texto += QLatin1Char('\n') + dica;
    auto* b = new QPushButton(texto + QStringLiteral("   ›"), parent);
    b->setObjectName(QStringLiteral("Tipo parcelamento %1").arg(int(t)));
    b->setMinimumHeight(56);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; border-bottom: 1px solid #E0E0E0; }"
                                    "QPushButton:focus, QPushButton:hover { background: #EEEEEE; }"));
    return b;
}

}  // namespace

QCoro::Task<std::optional<ParcelamentoEscolhido>> ParcelamentoDialog::show(QWidget* context, int numero, int total)
{
    auto e = std::make_shared<Estado>();
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    auto* sub = new QLabel(QStringLiteral("Forma de pagamento %1/%2").arg(numero).arg(total), conteudo);
    sub->setObjectName(QStringLiteral("subtituloParcelamento"));
    col->addWidget(sub);
    auto* paginas = new QStackedWidget(conteudo);
    col->addWidget(paginas, 1);

    auto* lista = new QWidget(paginas);
    auto* ll = new QVBoxLayout(lista);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    QList<QPushButton*> tipos;
    for (auto t : {EnumTipoParcelamentoPos::aVista, EnumTipoParcelamentoPos::parceladoLojista, EnumTipoParcelamentoPos::parceladoEmissor}) {
        tipos << linhaTipo(t, lista);
        ll->addWidget(tipos.back());
    }
    ll->addStretch();
    paginas->addWidget(lista);

    auto* num = new QWidget(paginas);
    auto* nl = new QVBoxLayout(num);
    auto* tipoRotulo = new QLabel(num);
    tipoRotulo->setAlignment(Qt::AlignCenter);
    tipoRotulo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    nl->addWidget(tipoRotulo);
    auto* rotulo = new QLabel(QStringLiteral("Número de parcelas"), num);
    rotulo->setAlignment(Qt::AlignCenter);
    nl->addWidget(rotulo);
    auto* linha = new QHBoxLayout;
    auto* menos = new QPushButton(QStringLiteral("−"), num);
    menos->setObjectName(QStringLiteral("Btn menos parcelas"));
    menos->setFixedSize(48, 48);
    auto* valor = new QLabel(num);
    valor->setObjectName(QStringLiteral("numeroParcelas"));
    valor->setAlignment(Qt::AlignCenter);
    valor->setMinimumWidth(80);
    valor->setStyleSheet(QStringLiteral("QLabel { font-size: 32px; font-weight: bold; }"));
    auto* mais = new QPushButton(QStringLiteral("+"), num);
    mais->setObjectName(QStringLiteral("Btn mais parcelas"));
    mais->setFixedSize(48, 48);
    linha->addStretch();
    linha->addWidget(menos);
    linha->addWidget(valor);
    linha->addWidget(mais);
    linha->addStretch();
    nl->addLayout(linha);
    nl->addStretch();
    paginas->addWidget(num);

    auto botoes = std::make_shared<std::pair<QPointer<QPushButton>, QPointer<QPushButton>>>();
    auto redesenhar = [e, paginas, tipoRotulo, valor, menos, mais, botoes] {
        paginas->setCurrentIndex(e->pagina);
        tipoRotulo->setText(e->tipo ? TipoParcelamentoPos::descricao(*e->tipo) : QString());
        valor->setText(QString::number(e->numero));
        menos->setEnabled(e->numero > 2);
        mais->setEnabled(e->numero < 99);
        if (botoes->first) botoes->first->setText(e->pagina == 0 ? QStringLiteral("CANCELAR") : QStringLiteral("VOLTAR"));
        if (botoes->second) botoes->second->setEnabled(e->pagina == 1);
    };
    auto salvar = [e, context](DefaultDialog& d) -> QCoro::Task<void> {
        if (e->salvando) co_return;
        e->salvando = true;
        QPointer<DefaultDialog> dp(&d);
        QString erro;
        if (e->numero < 2) erro = QStringLiteral("Número mínimo de parcelas deve ser 2.");
        else if (e->numero > 99) erro = QStringLiteral("Número máximo de parcelas deve ser 99.");
        else if (!e->tipo) erro = QStringLiteral("Selecione um tipo de parcelamento.");
        if (!erro.isEmpty()) {
            co_await ErrorDialog::show(dp ? static_cast<QWidget*>(dp.data()) : context, erro);
            e->salvando = false;
            co_return;
        }
        e->salvando = false;
        if (dp) dp->closeWith(QVariantList{e->numero, int(*e->tipo)});
    };
    auto escolher = [e, redesenhar](DefaultDialog& d, EnumTipoParcelamentoPos t) {
        if (t == EnumTipoParcelamentoPos::aVista) {
            d.closeWith(QVariantList{1, int(t)});
            return;
        }
        e->tipo = t;
        e->pagina = 1;
        redesenhar();
    };

    DefaultDialog::Options o;
    o.title = QStringLiteral("Parcelamento");
    o.showCancelButton = false;
    o.requestFocus = true;
    o.key = QStringLiteral("parcelamentoDialog");
    const int largura = context && context->window() ? context->window()->width() : 1280;
    o.width = qMin(600, qMax(300, largura - 32));
    o.actions = {
        DialogAction{[botoes, e, redesenhar](DefaultDialog& d) -> QWidget* {
            auto* b = new QPushButton(QStringLiteral("CANCELAR"));
            b->setObjectName(QStringLiteral("Btn Cancelar Voltar"));
            b->setFlat(true);
            QPointer<DefaultDialog> dp(&d);
            QObject::connect(b, &QPushButton::clicked, b, [dp, e, redesenhar] {
                if (!dp) return;
                if (e->pagina == 0) dp->dismiss();
                else {
                    e->pagina = 0;
                    redesenhar();
                }
            });
            botoes->first = b;
            return b;
        }},
        DialogAction{[botoes, salvar](DefaultDialog& d) -> QWidget* {
            auto* b = new QPushButton(QStringLiteral("CONFIRMAR"));
            b->setObjectName(QStringLiteral("Btn Confirmar"));
            QPointer<DefaultDialog> dp(&d);
            QObject::connect(b, &QPushButton::clicked, b, [dp, salvar] {
                if (dp) detach(salvar(*dp));
            });
            botoes->second = b;
            return b;
        }},
    };
    auto dialogo = std::make_shared<QPointer<DefaultDialog>>();
    o.onKey = [e, dialogo, redesenhar, escolher, salvar](QKeyEvent* k) {
        DefaultDialog* d = dialogo->data();
        if (!d || e->salvando || k->type() != QEvent::KeyPress) return;
        const QString t = k->text();
        if (k->key() == Qt::Key_Escape) {
            d->dismiss();
            return;
        }
        if (k->key() == Qt::Key_Return) {
            if (e->numero > 0) detach(salvar(*d));
            return;
        }
        if (t == QLatin1String("+") || t == QLatin1String("-")) {
            e->numero += t == QLatin1String("+") ? 1 : -1;
            e->digitado.clear();
            redesenhar();
            return;
        }
        if (e->pagina == 0 && (t == QLatin1String("1") || t == QLatin1String("2") || t == QLatin1String("3"))) {
            escolher(*d, *TipoParcelamentoPos::getByValue(t.toInt()));
            return;
        }
        if (e->pagina == 1 && t.size() == 1 && t[0].isDigit()) {
            e->digitado += t;
            e->numero = e->digitado.toInt();
            redesenhar();
            return;
        }
        if (e->pagina == 1 && k->key() == Qt::Key_Backspace) {
            e->digitado = e->digitado.size() < 2 ? QStringLiteral("0") : e->digitado.left(e->digitado.size() - 1);
            e->numero = e->digitado.toInt();
            redesenhar();
        }
    };
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    *dialogo = d;
    for (QPushButton* b : tipos) {
        const int v = b->objectName().right(1).toInt();
        QPointer<DefaultDialog> dp(d);
        QObject::connect(b, &QPushButton::clicked, d, [dp, escolher, v] {
            if (dp) escolher(*dp, *TipoParcelamentoPos::getByValue(v));
        });
    }
    QObject::connect(menos, &QPushButton::clicked, d, [e, redesenhar] {
        if (e->numero > 2) --e->numero;
        e->digitado.clear();
        redesenhar();
    });
    QObject::connect(mais, &QPushButton::clicked, d, [e, redesenhar] {
        if (e->numero < 99) ++e->numero;
        e->digitado.clear();
        redesenhar();
    });
    conteudo->setMinimumHeight(260);
    redesenhar();
    const QVariant r = co_await d->showAndWait();
    const QVariantList l = r.toList();
    if (l.size() != 2) co_return std::nullopt;
    ParcelamentoEscolhido p;
    p.numeroParcelas = l.at(0).toInt();
    p.tipoParcelamento = *TipoParcelamentoPos::getByValue(l.at(1).toInt());
    co_return p;
}

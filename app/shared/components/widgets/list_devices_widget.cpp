/*
 * Holds two separate input helpers. The first turns a list of devices into drop-down items and
 * passes the user's pick on as an id string; its options are the source from which preencher
 * rebuilds the drop-down. The second is a strip of e-mail endings: a click on a chip goes through
 * escolher, which rewrites the line edit using aplicar and then tells the owner.
 */
#include "shared/components/widgets/list_devices_widget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/components/widgets/drop_down_button_widget.h"

ListDevicesWidget::ListDevicesWidget(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("listDevices"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    DropDownButtonOptions o;
    o.label = QStringLiteral("Dispositivo que receberá os pedidos");
    o.key = QStringLiteral("Drop dispositivo");
    o.expanded = true;
    // The handler gets its own copy of the callback, because ativo still tests the one in
    // options_. It is wrapped to turn the QVariant into a string and to drop an invalid value.
    auto cb = options_.onChanged;
    if (cb)
        o.onChanged = [cb](const QVariant& v) {
            if (v.isValid()) cb(v.toString());
        };
    dropDown_ = new DropDownButtonWidget(std::move(o), this);
    col->addWidget(dropDown_);
    // Needs dropDown_ to exist already, as it fills it and sets its enabled state.
    preencher();
    setVisible(options_.visible);
}

// With the name "Caixa" and an id equal to `meu`, this gives "Caixa (Meu dispositivo)"; without
// `meu`, or for another id, the name stands alone.
QString ListDevicesWidget::textoDe(const DispositivoOpcao& d, const std::optional<QString>& meu)
{
    // A device without a name is only that, also when it is this one.
    if (!d.nome || d.nome->isEmpty()) return QStringLiteral("Dispositivo sem nome");
    return meu && *meu == d.idDispositivo ? *d.nome + QStringLiteral(" (Meu dispositivo)") : *d.nome;
}

// With a single device there is nothing to choose, so two or more are required as well as a
// callback.
bool ListDevicesWidget::ativo() const { return options_.dispositivos.size() > 1 && options_.onChanged; }

void ListDevicesWidget::setDispositivos(std::vector<DispositivoOpcao> dispositivos, std::optional<QString> selecionado)
{
    // List and selection are replaced together: a pick made by the user is not written back to
    // options_, so the caller must pass it again to keep it. onChanged is not called.
    options_.dispositivos = std::move(dispositivos);
    options_.selecionado = std::move(selecionado);
    preencher();
}

void ListDevicesWidget::preencher()
{
    QList<DropDownItem> itens;
    // Stays invalid when the selected id is missing from the list, which the drop-down shows as no
    // choice.
    QVariant valor;
    for (const DispositivoOpcao& d : options_.dispositivos) {
        itens << DropDownItem{d.idDispositivo, textoDe(d, options_.meuDispositivo)};
        if (options_.selecionado && *options_.selecionado == d.idDispositivo) valor = d.idDispositivo;
    }
    dropDown_->setItems(itens, valor);
    // Drawn disabled with fewer than two devices; without a callback it cannot change either.
    dropDown_->setEnabled(ativo());
}

// --- ListaEmailsWidget ----------------------------------------------------------------------------

const QStringList& ListaEmailsWidget::sufixos()
{
    // The order matters to aplicar: "@yahoo.com" must come before "@yahoo.com.br", which begins
    // with it.
    static const QStringList lista{
        QStringLiteral("@bol.com.br"),  QStringLiteral("@gmail.com"), QStringLiteral("@hotmail.com"),
        QStringLiteral("@icloud.com"),  QStringLiteral("@outlook.com"), QStringLiteral("@yahoo.com"),
        QStringLiteral("@yahoo.com.br"),
    };
    return lista;
}

QString ListaEmailsWidget::aplicar(const QString& text, const QString& sufixo)
{
    QString encontrado;
    for (const QString& s : sufixos())
        if (text.contains(s)) encontrado = s;
    if (encontrado.isEmpty()) return text + sufixo;
    QString out = text;
    return out.replace(out.indexOf(encontrado), encontrado.size(), sufixo);
}

ListaEmailsWidget::ListaEmailsWidget(QLineEdit* edit, std::function<void()> onAfterPressed, QWidget* parent)
    : QWidget(parent), edit_(edit), onAfterPressed_(std::move(onAfterPressed))
{
    setObjectName(QStringLiteral("listaEmails"));
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent, so that the background and shadow drawn by paintEvent show through behind the
    // chips.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* chips = new QWidget;
    auto* cl = new QHBoxLayout(chips);
    cl->setContentsMargins(8, 6, 8, 6);
    cl->setSpacing(8);
    for (const QString& s : sufixos()) {
        auto* chip = new QPushButton(s, chips);
        chip->setObjectName(QStringLiteral("Chip ") + s);
        chip->setCursor(Qt::PointingHandCursor);
        // Reachable by Tab, but a mouse click does not take the focus away from the line edit.
        chip->setFocusPolicy(Qt::TabFocus);
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; color: #212121; border: 1px solid #e0e0e0; border-radius: 16px; padding: 4px 12px; "
            "font-size: 12px; min-height: 24px; } QPushButton:focus, QPushButton:hover { border-color: #757575; }"));
        connect(chip, &QPushButton::clicked, this, [this, s] { escolher(s); });
        cl->addWidget(chip);
    }
    cl->addStretch(1);
    scroll->setWidget(chips);
    row->addWidget(scroll);
}

void ListaEmailsWidget::escolher(const QString& sufixo)
{
    // Without a line edit the chips do nothing, and the callback is skipped too. Otherwise it runs
    // last, when the edit already holds the new text.
    if (!edit_) return;
    edit_->setText(aplicar(edit_->text(), sufixo));
    edit_->setCursorPosition(int(edit_->text().size()));
    if (onAfterPressed_) onAfterPressed_();
}

void ListaEmailsWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // A light shadow along the top edge.
    QLinearGradient g(0, 0, 0, 4);
    g.setColorAt(0, QColor(0, 0, 0, 40));
    // The black fades from alpha 40 to 0 over 4 px, the height of the strip filled below.
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, 0, width(), 4), g);
}

ListaEmailsWidget* listaEmailsWidget(QLineEdit* edit, std::function<void()> onAfterPressed, QWidget* parent)
{
    // The parent owns the new widget; with a null parent the caller does.
    return new ListaEmailsWidget(edit, std::move(onAfterPressed), parent);
}

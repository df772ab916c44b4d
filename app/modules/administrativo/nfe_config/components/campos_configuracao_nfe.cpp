/*
 * Builds the settings form for issuing fiscal notes and keeps it in step with the controller's
 * store. The constructor makes the fields, starts them from the settings in force or the store,
 * and registers them with the page's form. Edits reach the store through change and save handlers,
 * and a reaction on the store calls atualizar() to enable, hide and recolour controls. The
 * certificate is handled by detached coroutines that may outlive the panel, so they hold the
 * controller themselves and test a QPointer after waiting, before touching the panel again.
 */
#include "modules/administrativo/nfe_config/components/campos_configuracao_nfe.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "certano/src/certificate.h"
#include "modules/administrativo/autorizacao_obter_xml/components/autorizacao_obter_xml_expanded.h"
#include "modules/administrativo/nfe_config/components/campo_texto_form_field.h"
#include "modules/administrativo/nfe_config/components/instituicao_financeira_pos_expanded.h"
#include "modules/administrativo/nfe_config/components/novo_certificado_digital_dialog.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "shared/certificado/certificado_digital_utils.h"
#include "shared/components/dialogs/desktop_certificado_ui.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "shared/plugins/dados_empresa_source.h"
#include "shared/services/logger.h"

namespace {

const QString kNenhumCertificado = QStringLiteral("Nenhum certificado selecionado");
const QString kObrigatorio = QStringLiteral("Campo obrigatório");

// Text made only of spaces counts as blank, so "  " fails a mandatory check just as an empty text
// does.
bool vazio(const QString& t) { return t.trimmed().isEmpty(); }

// The company as the certificate check reads it, from the controller's loaded record.
class EmpresaDoController : public IDadosEmpresaSource {
public:
    // Only a reference is kept, so the controller has to outlive this object.
    explicit EmpresaDoController(const NfeConfigController& c) : c_(c) {}
    // Gives no company at all while the controller has no record loaded. Once there is a record, a
    // missing name or document becomes an empty string, so the caller must still expect blanks
    // inside a present result.
    std::optional<EmpresaResumo> dadosEmpresa() override
    {
        if (!c_.dadosEmpresa) return std::nullopt;
        EmpresaResumo r;
        r.nome = c_.dadosEmpresa->nome.value_or(QString());
        // Punctuation is dropped so that only digits are left: "12.345.678/0001-95" becomes
        // "12345678000195". value_or() returns a copy, so remove() does not alter the controller's
        // record.
        r.cpfCnpj = c_.dadosEmpresa->cpfCnpj.value_or(QString()).remove(QRegularExpression(QStringLiteral("\\D")));
        return r;
    }

private:
    const NfeConfigController& c_;
};

// The label has no parent yet; the layout it is added to gives it one.
QLabel* titulo(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    return l;
}

// Two fields side by side, widths 8 : 10.
QWidget* linha(QWidget* a, QWidget* b)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // Top alignment keeps the two fields level when one becomes taller than the other. Adding them
    // to the layout also makes them children of the new row widget.
    h->addWidget(a, 8, Qt::AlignTop);
    h->addWidget(b, 10, Qt::AlignTop);
    return w;
}

// Rethrows the stored exception because that is how its type can be recovered from an
// exception_ptr. A std::exception is logged with a stack trace, anything else with a fixed
// message, and neither leaves this function. The pointer must not be null, since rethrowing a null
// one is undefined.
void registrarFalha(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        Logger::saveLogFile(x, Logger::currentStackTrace());
    } catch (...) {
        Logger::saveLogFile(QStringLiteral("Falha desconhecida ao consultar o certificado digital."));
    }
}

}  // namespace

// Both the controller and the ambiente parameters are moved into members, so the body has to use
// controller_ and ambiente_. Handlers take the raw pointer c, which stays valid while the panel's
// own shared pointer holds the controller.
CamposConfiguracaoNfe::CamposConfiguracaoNfe(std::shared_ptr<NfeConfigController> controller, NfeConfigAmbiente ambiente,
                                             FormGroup& form, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), ambiente_(std::move(ambiente))
{
    setObjectName(QStringLiteral("camposConfiguracaoNfe"));
    NfeConfigController* c = controller_.get();
    NfeConfigStore& s = c->store();
    // Only an unset switch is turned into false; a stored true or false stays as it is.
    if (!s.isNfcHabilitada.peek()) s.isNfcHabilitada = false;
    // Both the callback and its result may be absent. In either case emVigor is empty and the
    // initial values below come from the store.
    const std::optional<NfeConfigDto> emVigor = ambiente_.configEmVigor ? ambiente_.configEmVigor() : std::nullopt;
    // The switch is read when the check runs, not when the field is built. The same blank field is
    // therefore refused while issuing is on and accepted once it is turned off.
    const auto obrigatorioComEmissao = [this](const QString& t) -> std::optional<QString> {
        if (habilitada() && vazio(t)) return kObrigatorio;
        return std::nullopt;
    };

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    // 1. The issuing switch: not a form field.
    emissao_ = new QCheckBox(QStringLiteral("Habilitar emissão de notas"));
    emissao_->setObjectName(QStringLiteral("switchHabilitarEmissao"));
    col->addWidget(emissao_);
    // clicked fires for the user's action but not for setChecked(), so atualizar() can set the box
    // from the store without starting alternarEmissao() again.
    connect(emissao_, &QCheckBox::clicked, this, [this] { detach(alternarEmissao()); });

    // 2. The certificate, chosen from a file.
    CampoTextoFormField::Options co;
    co.label = QStringLiteral("* Certificado digital (arquivo .pfx)");
    co.key = QStringLiteral("Certificado digital");
    co.readOnly = true;
    co.check = obrigatorioComEmissao;
    certificado_ = new CampoTextoFormField(co);
    // The field is read-only, so clicks and keys on its line edit are caught in eventFilter() and
    // open the file choice instead.
    certificado_->edit()->installEventFilter(this);
    certificado_->edit()->setCursor(Qt::PointingHandCursor);
    form.add(certificado_);
    auto* certificadoBloco = new QWidget;
    auto* cb = new QVBoxLayout(certificadoBloco);
    cb->setContentsMargins(0, 0, 0, 0);
    cb->setSpacing(2);
    cb->addWidget(certificado_);
    vencimento_ = new QLabel;
    vencimento_->setObjectName(QStringLiteral("vencimentoCertificado"));
    cb->addWidget(vencimento_);
    col->addWidget(certificadoBloco);

    // 3. QR-code version.
    DropDownButtonWidget::Options qo;
    qo.label = QStringLiteral("* QR Code");
    qo.key = QStringLiteral("QR Code");
    qo.items = {{int(EnumVersaoQrCode::versao2), QStringLiteral("Versão 2.0")}, {int(EnumVersaoQrCode::versao3), QStringLiteral("Versão 3.0")}};
    qo.expanded = true;
    // The settings in force, else the loaded ones: a copy not yet read must not make the save
    // clear the stored version.
    const std::optional<EnumVersaoQrCode> versaoInicial = emVigor ? emVigor->versaoQrCode : s.versaoQrCode.peek();
    if (versaoInicial) qo.value = int(*versaoInicial);
    const auto versao = [](const QVariant& v) -> std::optional<EnumVersaoQrCode> {
        // An invalid or null variant would turn into 0 through toInt() and be cast to a version
        // nobody chose, so it is mapped to no version first.
        if (!v.isValid() || v.isNull()) return std::nullopt;
        return EnumVersaoQrCode(v.toInt());
    };
    // Written at once, not just on save, because the CSC check and the visibility of the CSC row
    // both read the version from the store.
    qo.onChanged = [c, versao](const QVariant& v) { c->store().setVersaoQrCode(versao(v)); };
    // Saving writes the version again, so an initial value that came from the settings in force
    // reaches the store even if the user never opened the list.
    qo.onSaved = [c, versao](const QVariant& v) { c->store().setVersaoQrCode(versao(v)); };
    qrCode_ = new DropDownButtonWidget(qo);
    form.add(qrCode_);
    col->addWidget(qrCode_);

    // 4. CSC, for version 2 only.
    const auto cscObrigatorio = [this](const QString& t) -> std::optional<QString> {
        if (habilitada() && controller_->store().versaoQrCode.peek() == EnumVersaoQrCode::versao2 && vazio(t)) return kObrigatorio;
        return std::nullopt;
    };
    // Turns the text into a number or into no value: " 12 " gives 12, while an empty text or one
    // too large for an int, such as "99999999999", gives none.
    const auto parseIdCsc = [](const QString& t) -> std::optional<int> {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    };
    CampoTextoFormField::Options io;
    io.label = QStringLiteral("* Id CSC");
    io.key = QStringLiteral("Id CSC");
    io.check = cscObrigatorio;
    io.onEdited = [c, parseIdCsc](const QString& t) { c->store().setIdCsc(parseIdCsc(t)); };
    // setCertificateCallback() shows 1 when the store has no id, so it is the save that carries
    // this untouched 1 into the store.
    io.onSaved = [c, parseIdCsc](const QString& t) { c->store().setIdCsc(parseIdCsc(t)); };
    idCsc_ = new CampoTextoFormField(io);
    // The pattern also accepts an empty text, so the user can clear the field; whether blank is
    // allowed is left to cscObrigatorio.
    idCsc_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), idCsc_->edit()));
    idCsc_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    CampoTextoFormField::Options so;
    so.label = QStringLiteral("* CSC");
    so.key = QStringLiteral("CSC");
    so.check = cscObrigatorio;
    so.onEdited = [c](const QString& t) { c->store().setCsc(t); };
    csc_ = new CampoTextoFormField(so);
    form.add(idCsc_);
    form.add(csc_);
    cscRow_ = linha(idCsc_, csc_);
    col->addWidget(cscRow_);

    // 5-8. Series and last numbers; a new series suggests its last stored number.
    const auto numerico = [&](const QString& label, std::optional<int> inicial, double maximo, std::function<void(double)> salvar,
                              std::function<void(double)> mudou = {}) {
        NumericUpDownFormFieldWidget::Options o;
        o.label = QStringLiteral("* ") + label;
        o.initialValue = inicial.value_or(0);
        o.maximo = maximo;
        o.onSaved = std::move(salvar);
        o.onChanged = std::move(mudou);
        o.validator = obrigatorioComEmissao;
        return new NumericUpDownFormFieldWidget(o);
    };
    // Writes into the last-number field only; the store changes on form save.
    const auto sugerir = [c](bool nfce, NumericUpDownFormFieldWidget* ultimo) {
        return [c, nfce, ultimo](double v) {
            const int serie = int(v);
            int numero = nfce ? c->getUltimoNumeroNfce(serie) : c->getUltimoNumeroNfe(serie);
            const NfeConfigStore& st = c->store();
            if (serie == (nfce ? st.serieNfce.peek() : st.serieNfe.peek()))
                numero = std::max(numero, (nfce ? st.ultimoNumeroNfce.peek() : st.ultimoNumeroNfe.peek()).value_or(0));
            ultimo->setValue(numero);
        };
    };
    const double semMaximo = std::numeric_limits<double>::infinity();
    // The last-number field must exist before its series field, because sugerir() copies the
    // pointer when the handler is made. The NF-e pair below follows the same order.
    ultimoNfce_ = numerico(QStringLiteral("Último número NFC-e"), s.ultimoNumeroNfce.peek(), semMaximo,
                           [c](double v) { c->store().setUltimoNumeroNfce(int(v)); });
    serieNfce_ = numerico(QStringLiteral("Série NFC-e"), s.serieNfce.peek(), 999, [c](double v) { c->store().setSerieNfce(int(v)); },
                          sugerir(true, ultimoNfce_));
    ultimoNfe_ = numerico(QStringLiteral("Último número NF-e"), s.ultimoNumeroNfe.peek(), semMaximo,
                          [c](double v) { c->store().setUltimoNumeroNfe(int(v)); });
    serieNfe_ = numerico(QStringLiteral("Série NF-e"), s.serieNfe.peek(), 999, [c](double v) { c->store().setSerieNfe(int(v)); },
                         sugerir(false, ultimoNfe_));
    // Registered in the order they stand on the screen, series before last number, which differs
    // from the order in which they were built.
    for (FormField* f : {static_cast<FormField*>(serieNfce_), static_cast<FormField*>(ultimoNfce_), static_cast<FormField*>(serieNfe_),
                         static_cast<FormField*>(ultimoNfe_)})
        form.add(f);
    titulos_ << titulo(QStringLiteral("Série/Número NFC-e (Utilize uma configuração única para cada dispositivo)"));
    col->addWidget(titulos_.back());
    col->addWidget(linha(serieNfce_, ultimoNfce_));
    titulos_ << titulo(QStringLiteral("Série/Número NF-e (Utilize uma configuração única para cada dispositivo)"));
    col->addWidget(titulos_.back());
    col->addWidget(linha(serieNfe_, ultimoNfe_));

    // 9. Tax regime.
    DropDownButtonWidget::Options ro;
    ro.label = QStringLiteral("* Regime Tributário");
    ro.key = QStringLiteral("Regime Tributário");
    ro.items = {{int(EnumTipoCrtNotaFiscal::simplesNacional), QStringLiteral("Simples Nacional")},
                {int(EnumTipoCrtNotaFiscal::MEI), QStringLiteral("MEI")}};
    ro.expanded = true;
    const int codigo = int(emVigor ? emVigor->codigoRegimeTributario : s.codigoRegimeTributario.peek());
    // The list offers two regimes, so any code other than MEI is shown as Simples Nacional. This
    // keeps the initial value among the items; the regime handler below applies the same rule to
    // what it writes.
    ro.value = codigo == int(EnumTipoCrtNotaFiscal::MEI) ? codigo : int(EnumTipoCrtNotaFiscal::simplesNacional);
    const auto regime = [](const QVariant& v) {
        return v.isValid() && v.toInt() == int(EnumTipoCrtNotaFiscal::MEI) ? EnumTipoCrtNotaFiscal::MEI : EnumTipoCrtNotaFiscal::simplesNacional;
    };
    ro.onChanged = [c, regime](const QVariant& v) { c->store().setCodigoRegimeTributario(regime(v)); };
    ro.onSaved = [c, regime](const QVariant& v) { c->store().setCodigoRegimeTributario(regime(v)); };
    regime_ = new DropDownButtonWidget(ro);
    form.add(regime_);
    col->addWidget(regime_);
    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    col->addWidget(divisor);

    // 10-12. Check boxes, written on save.
    CheckboxFormField::Options ho;
    // The two writes differ on purpose of state: the global mode needs the box ticked and issuing
    // on, while the store records the box alone. Ticked with issuing off, the mode is set to false
    // but the stored environment is homologacao.
    ho.onSaved = [this, c](std::optional<bool> v) {
        const bool marcado = v.value_or(false);
        if (ambiente_.setModoHomologacao) ambiente_.setModoHomologacao(habilitada() && marcado);
        c->store().setAmbiente(marcado ? EnumAmbiente::homologacao : EnumAmbiente::producao);
    };
    homologacao_ = new CheckboxFormField(QStringLiteral("Ambiente de homologação"), s.isAmbienteHomologacao(), ho);
    CheckboxFormField::Options po;
    po.onSaved = [c](std::optional<bool> v) { c->store().setImprimirComprovanteNaoFiscal(v.value_or(false)); };
    comprovante_ = new CheckboxFormField(QStringLiteral("Imprimir comprovante não fiscal após a DANFE"),
                                         s.imprimirComprovanteNaoFiscal.peek().value_or(false), po);
    auto* emitirTitulo = new QWidget;
    auto* et = new QVBoxLayout(emitirTitulo);
    et->setContentsMargins(0, 0, 0, 0);
    et->setSpacing(0);
    auto* emitirLinha1 = new QLabel(QStringLiteral("Emitir NF-e automaticamente para pessoa jurídica (CNPJ)"));
    emitirLinha1->setWordWrap(true);
    auto* emitirLinha2 = new QLabel(QStringLiteral("Conforme ajuste SINIEF 11/2025"));
    emitirLinha2->setStyleSheet(QStringLiteral("font-size: 12px;"));
    et->addWidget(emitirLinha1);
    et->addWidget(emitirLinha2);
    CheckboxFormField::Options eo;
    eo.onSaved = [c](std::optional<bool> v) { c->store().setEmitirNFeAutomaticamenteParaPessoaJuridica(v.value_or(false)); };
    emitirAutomatico_ = new CheckboxFormField(emitirTitulo, s.emitirNFeAutomaticamenteParaPessoaJuridica.peek().value_or(false), eo);
    for (CheckboxFormField* f : {homologacao_, comprovante_, emitirAutomatico_}) {
        form.add(f);
        col->addWidget(f);
    }

    // 13-14. Texts.
    CampoTextoFormField::Options mo;
    mo.label = QStringLiteral("Motivo de cancelamento");
    mo.key = QStringLiteral("Motivo de cancelamento");
    mo.initialValue = s.motivoCancelamentoNfce.peek().value_or(QString());
    mo.check = obrigatorioComEmissao;
    mo.onSaved = [c](const QString& t) { c->store().setMotivoCancelamentoNfce(t); };
    motivo_ = new CampoTextoFormField(mo);
    CampoTextoFormField::Options ao;
    ao.label = QStringLiteral("Informações adicionais");
    ao.key = QStringLiteral("Informações adicionais");
    ao.initialValue = s.informacoesAdicionais.value_or(QString());
    ao.onSaved = [c](const QString& t) { c->store().setInformacoesAdicionais(t); };
    informacoes_ = new CampoTextoFormField(ao);
    for (CampoTextoFormField* f : {motivo_, informacoes_}) {
        form.add(f);
        col->addWidget(f);
    }

    // 15-16. The two panels.
    autorizacoes_ = new AutorizacaoObterXmlExpanded(controller_);
    col->addWidget(autorizacoes_);
    pos_ = new InstituicaoFinanceiraPOSExpanded(controller_);
    col->addWidget(pos_);

    // The certificate, CSC id and CSC fields were built without an initial value and get their
    // texts here, so this call has to come after all three exist.
    setCertificateCallback();
    QPointer<CamposConfiguracaoNfe> self(this);
    // The controller can hold this callback longer than the panel lives, so it captures a QPointer
    // and does nothing once the panel is gone.
    c->onLoad = [self](NfeConfigStore& st) {
        if (self) self->setCertificateCallback(&st);
    };
    // The first function folds the watched state into one string: issuing, version 2 or not, then
    // the certificate's subject and expiry. Issuing on with version 2, subject "Loja" and an
    // expiry gives "12Loja2030-05-31T00:00:00". Version 3 and no version both give '-', as both
    // hide the CSC row. reacao_ is the last member declared, so it is destroyed before controller_
    // and the other members it uses.
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            const NfeConfigStore& st = c->store();
            QString chave = st.isNfcHabilitada.value().value_or(false) ? QStringLiteral("1") : QStringLiteral("0");
            chave += st.versaoQrCode.value() == EnumVersaoQrCode::versao2 ? QLatin1Char('2') : QLatin1Char('-');
            if (const auto cert = st.certificadoDigital.value()) {
                chave += cert->sujeito.value().value_or(QString());
                if (const auto v = cert->vencimento.value()) chave += v->toString(Qt::ISODate);
            }
            return chave;
        },
        [this](const QString&) { atualizar(); });
    // Sets the first state directly, once every control exists, since atualizar() touches nearly
    // all of them.
    atualizar();
    // If issuing is already on when the panel opens, the search for a newer certificate starts
    // here, detached because a constructor cannot wait for it.
    if (habilitada()) detach(verificarNovoCertificado());
}

CamposConfiguracaoNfe::~CamposConfiguracaoNfe()
{
    // The controller outlives the panel: its load must not call back into a dead one.
    if (controller_) controller_->onLoad = nullptr;
}

bool CamposConfiguracaoNfe::habilitada() const { return controller_->store().habilitada(); }

// Refills three texts from the given store, or from the controller's when the pointer is null.
// Without a subject the placeholder is shown, and a missing CSC id appears as 1. These fields are
// not refilled by atualizar(), so code that replaces the certificate has to call this or set the
// text itself.
void CamposConfiguracaoNfe::setCertificateCallback(NfeConfigStore* store)
{
    NfeConfigStore& s = store ? *store : controller_->store();
    const std::shared_ptr<CertificadoDigitalStore> cert = s.certificadoDigital.peek();
    const std::optional<QString> sujeito = cert ? cert->sujeito.peek() : std::nullopt;
    certificado_->setText(sujeito ? *sujeito : kNenhumCertificado);
    idCsc_->setText(QString::number(s.idCsc.peek().value_or(1)));
    csc_->setText(s.csc.peek().value_or(QString()));
    atualizarVencimento();
}

// Shows the expiry label only when the certificate has both an expiry and a file; otherwise hides
// it. If today is 1 June, an expiry on 20 June gives the orange warning and one on 15 July the
// plain date.
void CamposConfiguracaoNfe::atualizarVencimento()
{
    const std::shared_ptr<CertificadoDigitalStore> cert = controller_->store().certificadoDigital.peek();
    const std::optional<QDateTime> vence = cert ? cert->vencimento.peek() : std::nullopt;
    if (!vence || !cert->arquivo.peek()) {
        vencimento_->hide();
        return;
    }
    const QDateTime agora = QDateTime::currentDateTime();
    const QString data = vence->toString(QStringLiteral("dd/MM/yyyy"));
    // Tested first because a past date also satisfies the 30-day test below. An expiry equal to
    // the present moment already counts as expired.
    if (*vence <= agora) {
        vencimento_->setText(QStringLiteral("Certificado digital está vencido."));
        vencimento_->setStyleSheet(QStringLiteral("color: #C62828;"));
    } else if (*vence <= agora.addDays(30)) {
        vencimento_->setText(QStringLiteral("O certificado digital irá vencer em %1.").arg(data));
        vencimento_->setStyleSheet(QStringLiteral("color: #E65100;"));
    } else {
        vencimento_->setText(QStringLiteral("Vencimento: ") + data);
        // Clears the colour left by an earlier warning, since the same label is reused for every
        // certificate.
        vencimento_->setStyleSheet(QString());
    }
    vencimento_->show();
}

// Brings the controls in line with the store. It sets enabled state and visibility but leaves the
// field values alone, so it can run again without losing what the user has typed.
void CamposConfiguracaoNfe::atualizar()
{
    const bool on = habilitada();
    emissao_->setChecked(on);
    // The issuing box is left out of this list, otherwise it could not be switched on again once
    // off.
    for (QWidget* w : std::initializer_list<QWidget*>{certificado_, qrCode_, idCsc_, csc_, serieNfce_, ultimoNfce_, serieNfe_, ultimoNfe_,
                                                      regime_, homologacao_, comprovante_, emitirAutomatico_, motivo_, informacoes_})
        w->setEnabled(on);
    for (QLabel* t : titulos_) t->setEnabled(on);
    cscRow_->setVisible(controller_->store().versaoQrCode.peek() == EnumVersaoQrCode::versao2);
    atualizarVencimento();
}

// Opens the certificate choice on a mouse release or on Return, Enter or Space. Those events are
// consumed by returning true; the rest, such as Tab, go on as usual. The enabled test stops the
// choice from opening while issuing is off.
bool CamposConfiguracaoNfe::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == certificado_->edit() && certificado_->isEnabled()) {
        const bool clique = event->type() == QEvent::MouseButtonRelease;
        bool tecla = false;
        if (event->type() == QEvent::KeyPress) {
            // The cast is valid only because the event type was tested just above.
            const int k = static_cast<QKeyEvent*>(event)->key();
            tecla = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
        }
        if (clique || tecla) {
            detach(escolherCertificado());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs after a click on the issuing box. The controller changes the state first, and the store is
// then read to learn the result; switching off ends here. Settings with no creation date fetch
// their certificate from the API before the check for a newer one.
QCoro::Task<void> CamposConfiguracaoNfe::alternarEmissao()
{
    QPointer<CamposConfiguracaoNfe> self(this);
    auto c = controller_;
    c->setNfceHabilitada();
    c->setFormChanged();
    if (!c->store().habilitada()) co_return;
    if (!c->store().base.dataHoraCriado) {
        // A failure is written to the error log only; issuing stays switched on.
        try {
            // A coroutine lambda reads its captures through the closure object, so op is kept as a
            // named local that lives until the wait ends.
            std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) -> QCoro::Task<void> {
                co_await c->atualizaCertificadoDigitalFromApi();
            };
            co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Buscando certificado digital..."), op);
        } catch (...) {
            registrarFalha(std::current_exception());
        }
        // The panel may have been closed during the wait; from here on its members are used, so
        // this test must come first.
        if (!self) co_return;
        if (c->store().uuidCertificadoDigital) setCertificateCallback();
    }
    co_await verificarNovoCertificado();
}

// Asks the controller whether a newer certificate exists and, if so, offers it in a dialog; the
// texts are refilled only when the dialog reports an update. Errors are logged and not shown.
QCoro::Task<void> CamposConfiguracaoNfe::verificarNovoCertificado()
{
    QPointer<CamposConfiguracaoNfe> self(this);
    auto c = controller_;
    if (!c->store().habilitada()) co_return;
    try {
        const bool novo = co_await c->novoCertificadoDigitalDisponivel();
        // Tested again after the wait because the user may have closed the panel or switched
        // issuing off while the query ran.
        if (!novo || !self || !c->store().habilitada()) co_return;
        const bool atualizado = co_await NovoCertificadoDigitalDialog::show(this, c);
        if (atualizado && self) setCertificateCallback();
    } catch (...) {
        registrarFalha(std::current_exception());
    }
}

// Lets the user pick a certificate file and hands the result to the controller. A cancelled choice
// and a failed one both leave escolhido empty, and then nothing changes; a failure is also logged.
QCoro::Task<void> CamposConfiguracaoNfe::escolherCertificado()
{
    // The coroutine is started detached, so a second click could enter while the first is still
    // waiting. The flag makes that second call return at once.
    if (escolhendo_) co_return;
    escolhendo_ = true;
    QPointer<CamposConfiguracaoNfe> self(this);
    std::shared_ptr<ICertificadoUi> ui = certificadoUi_ ? certificadoUi_ : std::make_shared<DesktopCertificadoUi>(window());
    auto empresa = std::make_shared<EmpresaDoController>(*controller_);
    std::optional<Certificate> escolhido;
    try {
        std::function<QCoro::Task<std::optional<Certificate>>(LoadingDialogController&)> op =
            [ui, empresa](LoadingDialogController&) -> QCoro::Task<std::optional<Certificate>> {
            auto selecao = CertificadoDigitalUtils::selecionarCertificadoDigital(*ui, *empresa);
            std::optional<Certificate> r = co_await std::move(selecao);
            co_return r;
        };
        auto carregando =
            LoadingDialog::inProgress<std::optional<Certificate>>(this, QStringLiteral("Carregando arquivo de certificado..."), op);
        escolhido = co_await std::move(carregando);
    } catch (...) {
        registrarFalha(std::current_exception());
    }
    if (!self) co_return;
    // Reached after success, cancel and failure alike because the catch above does not rethrow.
    // Leaving earlier with the panel alive would block every later choice.
    escolhendo_ = false;
    if (!escolhido) co_return;
    controller_->setCertificado(*escolhido);
    controller_->setFormChanged();
    certificado_->setText(escolhido->subject);
    // Comes after setCertificado() because the expiry is read from the controller's store, not
    // from escolhido.
    atualizarVencimento();
}

#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QFrame>
#include <QToolButton>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/stores/enum_status_cloud.h"

class BaseCentralizadaStore;
class QVariantAnimation;

// The status in its colour; while data moves, the sync icon mirrored and turning clockwise once
// every 1,500 ms (only while shown). Pressable when given an action.
class StatusSincronizacaoCloudIcon : public QToolButton {
    Q_OBJECT
public:
    explicit StatusSincronizacaoCloudIcon(EnumStatusCloud status, std::optional<QColor> cor = std::nullopt,
                                          QString customIcon = QString(), std::function<void()> onPressed = {},
                                          QWidget* parent = nullptr);
    void setStatus(EnumStatusCloud status);
    EnumStatusCloud status() const { return status_; }
    bool girando() const;
    qreal angulo() const { return angulo_; }
    static bool sincronizando(EnumStatusCloud s);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void atualizarAnimacao();
    EnumStatusCloud status_;
    std::optional<QColor> cor_;
    QString customIcon_;
    QVariantAnimation* animacao_ = nullptr;
    qreal angulo_ = 0;
};

// The status icon, its text and detail lines on a rounded card in the status colour.
class StatusSincronizacaoCloudCard : public QFrame {
    Q_OBJECT
public:
    StatusSincronizacaoCloudCard(EnumStatusCloud status, std::function<void()> onTap = {}, QString titulo = QString(),
                                 QString detalhe = QString(), QWidget* trailing = nullptr, QWidget* parent = nullptr);
    // The non-blank lines of a detail text, trimmed.
    static QStringList linhasDetalhe(const QString& detalhe);
    bool tocavel() const { return static_cast<bool>(onTap_); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
};

// "Nenhum dado pendente para envio", or how many changes wait.
class DadosPendentesEnvioCloudCard : public QFrame {
    Q_OBJECT
public:
    explicit DadosPendentesEnvioCloudCard(int quantidade, QWidget* parent = nullptr);
    static QString texto(int quantidade);
};

// The stored status, its error and the last check and data times; one "OK".
class StatusSincronizacaoCloudDialog {
public:
    static QCoro::Task<void> show(QWidget* context, const BaseCentralizadaStore& store);
    // (title, detail) of the stored status and error text.
    static std::pair<QString, QString> tituloEDetalhe(EnumStatusCloud status, const std::optional<QString>& mensagemErro);
};

#pragma once

#include "cupomaro/src/comprovante_enums.h"
#include "cupomaro/src/impressora/impressora_config.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroFwd>

#include <stdexcept>

namespace cupomaro {

struct TextOptions {
    ComprovanteAlignment alignment = ComprovanteAlignment::left;
    bool bold = false;
    bool dobroAltura = false;
    bool dobroLargura = false;
    bool lineBreak = false;  // accepted from callers; no builder acts on it
};

struct LeftRightOptions {
    bool bold = false;
    bool dobroAltura = false;
};

// A layout failure (a raster too wide, a QR payload too long); the text is for the user.
class ComprovanteException : public std::runtime_error {
public:
    explicit ComprovanteException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// What every receipt is written against. The asynchronous members append when they finish, so
// each one is awaited before the next operation.
class IComprovante {
public:
    static constexpr int kSizeQrCode = 280;

    virtual ~IComprovante();

    virtual QByteArray bytes() const = 0;
    virtual const IImpressoraConfig& impressoraConfig() const = 0;
    virtual int numeroColunas() const = 0;

    virtual void initialize() = 0;
    virtual void clear() = 0;
    virtual void text(const QString& texto, const TextOptions& options = {}) = 0;
    virtual void textLeftAndRight(const QString& esquerda, const QString& direita,
                                  const LeftRightOptions& options = {}) = 0;
    virtual void line(int n = 1) = 0;
    virtual void hr(const QString& caractere = QStringLiteral("-")) = 0;
    virtual void cut() = 0;

    virtual QCoro::Task<void> qrCode(const QString& conteudo, int sizeQrCode = kSizeQrCode) = 0;
    // `imagem` is an encoded picture (PNG, JPEG, ...); a null caption counts as empty.
    virtual QCoro::Task<void> addImage(const QByteArray& imagem, const QString& legenda) = 0;
    virtual QCoro::Task<QByteArray> getBytes() = 0;
};

}  // namespace cupomaro

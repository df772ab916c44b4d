/*
 * Declares the writer that answers the IComprovante calls with printer bytes. Calls add to one
 * buffer in order, and bytes can be read at any point without ending the job.
 */
#pragma once

#include "cupomaro/src/comprovante_interface.h"

namespace cupomaro {

// The ESC/POS builder: one byte stream per print job, starting with the initialising command.
class Comprovante : public IComprovante {
public:
    explicit Comprovante(int numeroColunas = 48, const IImpressoraConfig& config = ImpressoraConfig());

    QByteArray bytes() const override { return m_bytes; }
    const IImpressoraConfig& impressoraConfig() const override { return m_config; }
    int numeroColunas() const override { return m_numeroColunas; }

    void initialize() override;
    void clear() override;
    void text(const QString& texto, const TextOptions& options = {}) override;
    void textLeftAndRight(const QString& esquerda, const QString& direita,
                          const LeftRightOptions& options = {}) override;
    void line(int n = 1) override;
    void hr(const QString& caractere = QStringLiteral("-")) override;
    void cut() override;

    // These coroutines await nothing, and QCoro tasks start when called, so the bytes are in place
    // once the call returns.
    QCoro::Task<void> qrCode(const QString& conteudo, int sizeQrCode = kSizeQrCode) override;
    QCoro::Task<void> addImage(const QByteArray& imagem, const QString& legenda) override;
    QCoro::Task<QByteArray> getBytes() override;

private:
    void escreverLinhas(QStringView todo, int largura, ComprovanteAlignment alignment);
    QByteArray m_bytes;
    int m_numeroColunas;
    // A copy, so the config passed in, such as the default temporary, need not outlive this
    // object. Only the IImpressoraConfig part is kept.
    IImpressoraConfig m_config;
};

}  // namespace cupomaro

#pragma once

#include "cupomaro/src/comprovante_interface.h"

#include <QImage>
#include <QList>

namespace cupomaro {

class FonteComprovante;

// The picture builder: the receipt as white strips 400 pixels wide, stacked into one PNG by
// getBytes. Text runs from x = 20 to x = 380 in the 24 px font, or the 48 px font for double
// height or width. Needs a QGuiApplication (fonts).
class ComprovanteImagem : public IComprovante {
public:
    static constexpr int kLarguraFaixa = 400;
    static constexpr int kAreaPrintavel = 360;
    static constexpr int kMargem = 20;
    static constexpr int kAlturaFaixaQrCode = 300;

    explicit ComprovanteImagem(int numeroColunas = 48,
                               const IImpressoraConfig& config = ImpressoraConfig(4));

    QByteArray bytes() const override { return {}; }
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

    QCoro::Task<void> qrCode(const QString& conteudo, int sizeQrCode = kSizeQrCode) override;
    QCoro::Task<void> addImage(const QByteArray& imagem, const QString& legenda) override;
    // The PNG, composed and encoded on a worker thread.
    QCoro::Task<QByteArray> getBytes() override;

    const QList<QImage>& strips() const { return m_strips; }
    bool fonteGrande() const { return m_fonteGrande; }

    // L24 or L48.
    static int alturaLinha(bool fonteGrande);
    static qreal larguraTexto(const QString& texto, bool fonteGrande);
    // The stacked picture, margin of L24 on top; what getBytes encodes.
    static QImage comporImagem(const QList<QImage>& strips, int margemSuperior);

private:
    const FonteComprovante& fonte() const;
    bool cabeNaLinha(const QString& texto, bool dobroLargura) const;
    qsizetype numeroDeCaracteresPrintaveis(const QString& texto) const;
    void alinhamentoDoTexto(const QString& texto, ComprovanteAlignment alignment, bool dobroLargura);
    QImage criarImagemDeTexto(const QString& texto, qreal x) const;
    QImage faixaBranca(int altura) const;

    QList<QImage> m_strips;
    bool m_fonteGrande = false;
    int m_numeroColunas;
    IImpressoraConfig m_config;
};

}  // namespace cupomaro

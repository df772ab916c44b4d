/*
 * Supplies a device picker with the records of a service, narrows them by the typed words and
 * words each row's title.
 */
#include "modules/relatorios/pages/dispositivos/dispositivo_controller.h"

#include "utilvano/extensions/string_extension.h"

QCoro::Task<std::vector<DispositivoClienteDto>> DispositivoController::fetch()
{
    // Without a service the list is empty and the picker still opens.
    std::vector<DispositivoClienteDto> todos = service_ ? service_->getAll() : std::vector<DispositivoClienteDto>{};
    co_return todos;
}

std::vector<DispositivoClienteDto> DispositivoController::where(const std::vector<DispositivoClienteDto>& list, const QString& text)
{
    QStringList palavras;
    for (const QString& p : text.split(QLatin1Char(' ')))
        if (!p.trimmed().isEmpty()) palavras << dobrarTexto(p);
    // With no word typed, nameless devices stay in the list; with one they drop out.
    if (palavras.isEmpty()) return list;
    std::vector<DispositivoClienteDto> out;
    for (const DispositivoClienteDto& d : list) {
        if (!d.nome) continue;
        const QString nome = dobrarTexto(*d.nome);
        bool todas = true;
        // Words match as parts of the name in any order, so "02 cai" finds "Caixa 02".
        for (const QString& p : palavras) todas = todas && nome.contains(p);
        if (todas) out.push_back(d);
    }
    return out;
}

QString DispositivoController::titulo(const DispositivoClienteDto& d, const std::optional<QString>& meu)
{
    const QString nome = d.nome.value_or(QString());
    return meu && d.idDispositivo == meu ? nome + QStringLiteral(" (Meu dispositivo)") : nome;
}

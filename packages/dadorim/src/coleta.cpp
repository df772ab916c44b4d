#include "dadorim/src/coleta.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace dadorim {

namespace {

using Clock = std::chrono::steady_clock;

struct Item {
    QString caminho;
    std::unique_ptr<BaseEntity> registro;
    Configuracao configuracao;
};

struct Estado {
    std::mutex mutex;
    std::condition_variable haTrabalho;
    std::condition_variable mudou;       // the queue emptied, or the sender ended
    std::deque<Item> fila;
    bool emMao = false;                  // the sender holds one item
    bool rodando = false;                // a sender thread exists
    int geracao = 0;                     // of the current sender; one left behind never touches `rodando`
    bool saindo = false;
    bool ocioso = false;                 // the sender waits for an item (not in a retry's pause)
    Clock::time_point prazo;
    std::thread sender;
    int descartados = 0;                 // since the process started
    int descartadosFilaCheia = 0;        // not yet told
    std::function<std::optional<Configuracao>()> leitor;
    FontesDispositivo fontes;
    std::function<void(const QString&)> aviso;
    Tempos tempos;
};

// Never freed: a sender left running when the process ends must not find it gone.
Estado& estado()
{
    static Estado* e = new Estado;
    return *e;
}

std::atomic<int> permissoesSobTeste{0};

bool sobTeste() { return permissoesSobTeste.load() == 0 && qEnvironmentVariableIsSet("QUELVO_TEST_RUNNER"); }

void avisar(const std::function<void(const QString&)>& aviso, const QString& texto)
{
    if (!aviso) return;
    try {
        aviso(texto);
    } catch (...) {
    }
}

QByteArray corpoDe(const Item& item, const FontesDispositivo& fontes)
{
    nlohmann::ordered_json corpo = DeviceInfoUtils::getAll(fontes);
    const nlohmann::ordered_json registro = item.registro->toMap();
    for (const auto& [chave, valor] : registro.items()) corpo[chave] = valor;
    // Strict: a text that is not UTF-8 ends the event instead of reaching the service mangled.
    const std::string texto = corpo.dump();
    return QByteArray(texto.data(), qsizetype(texto.size()));
}

void executarSender(int geracao)
{
    Estado& e = estado();
    bool emQueda = false;
    std::chrono::milliseconds espera{0};
    Api::Conexao conexao;
    for (;;) {
        Item item;
        FontesDispositivo fontes;
        std::function<void(const QString&)> aviso;
        Tempos tempos;
        {
            std::unique_lock lock(e.mutex);
            e.ocioso = true;
            e.haTrabalho.wait(lock, [&] { return e.saindo || !e.fila.empty(); });
            e.ocioso = false;
            if (geracao != e.geracao || e.fila.empty() || (e.saindo && (emQueda || Clock::now() >= e.prazo))) break;
            item = std::move(e.fila.front());
            e.fila.pop_front();
            e.emMao = true;
            fontes = e.fontes;
            aviso = e.aviso;
            tempos = e.tempos;
            if (espera.count() == 0) espera = tempos.esperaInicial;
        }
        QByteArray corpo;
        bool pronto = false;
        try {
            corpo = corpoDe(item, fontes);
            pronto = true;
        } catch (const std::exception& falha) {
            avisar(aviso, QStringLiteral("Coleta de dados: o evento \"%1\" não pôde ser preparado: %2")
                              .arg(item.registro->evento, QString::fromUtf8(falha.what())));
        }
        const auto interromper = [&e] {
            std::lock_guard lock(e.mutex);
            return e.saindo && Clock::now() >= e.prazo;
        };
        while (pronto) {
            const ResultadoEnvio r = Api::post(conexao, item.configuracao, item.caminho, corpo, int(tempos.semResposta.count()),
                                               interromper);
            {
                // Left behind by an exit that could not wait: nothing of it may run any more.
                std::lock_guard lock(e.mutex);
                if (geracao != e.geracao) return;
            }
            if (r.desfecho != ResultadoEnvio::Desfecho::naoAlcancou) {
                // Answered, or sent without answer: either way it is not sent again.
                emQueda = false;
                espera = tempos.esperaInicial;
                break;
            }
            if (!emQueda) {
                // One entry per outage, not one per event.
                emQueda = true;
                avisar(aviso, QStringLiteral("Coleta de dados: serviço inacessível (%1); os eventos aguardam na fila.")
                                  .arg(r.motivo));
            }
            std::unique_lock lock(e.mutex);
            if (e.haTrabalho.wait_for(lock, espera, [&] { return e.saindo; })) {
                ++e.descartados;  // the one in hand
                break;
            }
            espera = std::min(espera * 2, tempos.esperaMaxima);
        }
        std::lock_guard lock(e.mutex);
        if (geracao == e.geracao) e.emMao = false;
        e.mudou.notify_all();
    }
    std::lock_guard lock(e.mutex);
    if (geracao == e.geracao) e.rodando = false;
    e.mudou.notify_all();
}

void encerrarNaSaida() { Coleta::encerrar(); }

}  // namespace

namespace Coleta {

void configurar(std::function<std::optional<Configuracao>()> leitor)
{
    Estado& e = estado();
    std::lock_guard lock(e.mutex);
    e.leitor = std::move(leitor);
}

void definirFontes(FontesDispositivo fontes)
{
    Estado& e = estado();
    std::lock_guard lock(e.mutex);
    e.fontes = std::move(fontes);
}

void definirAviso(std::function<void(const QString&)> aviso)
{
    Estado& e = estado();
    std::lock_guard lock(e.mutex);
    e.aviso = std::move(aviso);
}

void definirTempos(Tempos tempos)
{
    Estado& e = estado();
    std::lock_guard lock(e.mutex);
    e.tempos = tempos;
}

void enfileirar(const QString& caminho, std::unique_ptr<BaseEntity> registro)
{
    if (!registro || sobTeste()) return;
    Estado& e = estado();
    std::function<std::optional<Configuracao>()> leitor;
    {
        std::lock_guard lock(e.mutex);
        leitor = e.leitor;
    }
    if (!leitor) return;
    std::optional<Configuracao> configuracao;
    try {
        configuracao = leitor();
    } catch (...) {
        return;  // an unreadable installation setting sends nothing
    }
    if (!configuracao || configuracao->baseUrl.isEmpty() || configuracao->chave.isEmpty()) return;

    std::lock_guard lock(e.mutex);
    if (int(e.fila.size()) >= kLimiteFila) {
        e.fila.pop_front();
        ++e.descartados;
        ++e.descartadosFilaCheia;
    }
    e.fila.push_back(Item{caminho, std::move(registro), std::move(*configuracao)});
    if (!e.rodando) {
        if (e.sender.joinable()) e.sender.join();  // a previous one that already ended
        e.saindo = false;
        e.rodando = true;
        e.sender = std::thread(executarSender, ++e.geracao);
        static std::once_flag naSaida;
        std::call_once(naSaida, [] { std::atexit(encerrarNaSaida); });
    }
    // A sender pausing between retries is woken only by the exit: waking it for every event of an
    // outage cost each caller a context switch.
    if (e.ocioso) e.haTrabalho.notify_one();
}

bool aguardar(std::chrono::milliseconds limite)
{
    Estado& e = estado();
    std::unique_lock lock(e.mutex);
    return e.mudou.wait_for(lock, limite, [&] { return e.fila.empty() && !e.emMao; });
}

void encerrar()
{
    Estado& e = estado();
    std::unique_lock lock(e.mutex);
    if (e.rodando) {
        e.saindo = true;
        e.prazo = Clock::now() + e.tempos.saida;
        e.haTrabalho.notify_all();
        // A little beyond the sender's own time, for the post it is interrupting.
        e.mudou.wait_until(lock, e.prazo + std::chrono::milliseconds(1500), [&] { return !e.rodando; });
    }
    const int restantes = int(e.fila.size());
    e.fila.clear();
    e.descartados += restantes;
    const int cheia = e.descartadosFilaCheia;
    e.descartadosFilaCheia = 0;
    const auto aviso = e.aviso;
    if (!e.rodando) {
        if (e.sender.joinable()) e.sender.join();
    } else {
        if (e.sender.joinable()) e.sender.detach();  // stuck in a look-up; the process may end without it
        e.rodando = false;
        e.emMao = false;
        ++e.geracao;
    }
    e.saindo = false;
    lock.unlock();
    if (cheia > 0)
        avisar(aviso, QStringLiteral("Coleta de dados: %1 eventos descartados com a fila cheia.").arg(cheia));
}

int descartados()
{
    Estado& e = estado();
    std::lock_guard lock(e.mutex);
    return e.descartados;
}

}  // namespace Coleta

namespace ColetaDados {

void event(DadosEvento dados)
{
    Coleta::enfileirar(QStringLiteral("Main/Inserir"), std::make_unique<DadosEvento>(std::move(dados)));
}

void realizouLogin(nlohmann::ordered_json detalhes, const QString& idCliente)
{
    DadosEvento dados;
    dados.evento = QStringLiteral("Login");
    dados.idCliente = idCliente;
    dados.aplicativo = EnumAplicativo::quelvoVendas;
    dados.detalhe = std::move(detalhes);
    event(std::move(dados));
}

}  // namespace ColetaDados

namespace ColetaErros {

void event(DadosErro dados)
{
    Coleta::enfileirar(QStringLiteral("Main/Erro"), std::make_unique<DadosErro>(std::move(dados)));
}

}  // namespace ColetaErros

PermitirSobTeste::PermitirSobTeste() { ++permissoesSobTeste; }
PermitirSobTeste::~PermitirSobTeste() { --permissoesSobTeste; }

}  // namespace dadorim

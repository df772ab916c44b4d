// The payment hub against the fake hub on 127.0.0.1, each beside a bare form of the same work in
// the same run (median of 50):
// - a pairing (novo, negotiation, socket, handshake, "VincularPOS", "POSVinculado", dispose)
//   against a bare negotiation POST, socket open, handshake and one echoed frame;
// - one charge (novo, request, approval, the sale's record, dispose, its pending row written,
//   updated and deleted) against the same bare exchange plus the three raw SQLite statements;
// - 1,000 payloads encrypted and decrypted against raw EVP calls on the same bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>
#include <openssl/evp.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include "../esperar_eventos.h"
#include "fake_pagamento_hub.h"
#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pagamento_integrado/services/pagamento_hub_cobranca_service.h"
#include "modules/pagamento_integrado/services/pagamento_hub_conexao_pos_service.h"
#include "modules/pagamento_integrado/services/pagamento_hub_encrypter_aes.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_transacao_dto.h"
#include "shared/api/http_client.h"
#include "shared/classes/background.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

namespace {

// AES-256-CBC takes exactly 32 key bytes and 16 IV bytes, and evp() passes both as bare pointers
// with no length. A changed value must keep those sizes, or EVP reads past the end of the array.
const QByteArray kKey = "chave-de-teste-0123456789abcdefg";
const QByteArray kIv = "vetor-teste-1234";
// The same value goes into the settings, into the fake hub's constructor and into the "chave"
// header that trocaNua sends by hand, so all three have to change together.
const QString kChave = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
// Each socket benchmark runs one iteration per repetition, so this is the number of samples behind
// its median.
constexpr int kRepeticoes = 50;

// The till as the hub sees it, kept in memory. One instance lives in the shared scenario, so the
// connection id left by one repetition is still there when the next one starts.
class Cliente : public IClienteHubAtual {
public:
    std::optional<ClienteHubDto> c;
    QCoro::Task<void> carregarClienteWebsocket() override
    {
        // Filled only on the first call. Later calls keep the existing client together with the
        // connection id it has received since, instead of resetting it.
        if (!c) {
            ClienteHubDto x;
            x.idCliente = 1;
            x.conexaoId = QString();
            x.nome = QStringLiteral("Caixa");
            x.cpfCnpj = QStringLiteral("12345678000190");
            x.empresa = QStringLiteral("Loja");
            x.serial = QStringLiteral("serial-do-caixa");
            x.pdv = PDVHubDto{1, QStringLiteral("Tarmelo"), QStringLiteral("1.0.0")};
            c = x;
        }
        co_return;
    }
    std::optional<ClienteHubDto> clienteHubAtual() const override { return c; }
    std::optional<QString> atualizarConexaoIdCliente(const QString& id) override
    {
        // With no client loaded the id is not stored, yet it is still returned to the caller. Once
        // stored, clienteHubAtual() hands it out in every copy.
        if (c) c->conexaoId = id;
        return id;
    }
    // Does nothing, so the last connection id stays in the client until another one overwrites it.
    void limparConexaoIdCliente(const QString&) override {}
    void atualizarNomeClienteHub(const QString&) override {}
};

// The terminal's approval of the request it received.
QByteArray aprovacao(const QString& pedidoJson)
{
    const QJsonObject p = QJsonDocument::fromJson(pedidoJson.toUtf8()).object();
    // The fields that identify the request (both serials, origin connection, amount, external
    // code, type) are copied back from it, so the answer belongs to whichever charge was sent. The
    // others are constants. A field missing from the request is left out of the answer too,
    // because QJsonObject does not store undefined values.
    QJsonObject t{{QStringLiteral("serialPOS"), p.value(QStringLiteral("serialPOS"))},
                  {QStringLiteral("serialCliente"), p.value(QStringLiteral("serialCliente"))},
                  {QStringLiteral("origemConexaoId"), p.value(QStringLiteral("origemConexaoId"))},
                  {QStringLiteral("valor"), p.value(QStringLiteral("valor"))},
                  {QStringLiteral("id"), QStringLiteral("tx-1")},
                  {QStringLiteral("codigoAutorizacao"), QStringLiteral("AUT1")},
                  {QStringLiteral("codigoTransacao"), QStringLiteral("CT1")},
                  {QStringLiteral("nsu"), QStringLiteral("NSU1")},
                  {QStringLiteral("tipoParcelamento"), QJsonValue()},
                  {QStringLiteral("parcelas"), 1},
                  {QStringLiteral("nomeAdquirente"), QStringLiteral("Stone")},
                  {QStringLiteral("bandeiraCartao"), 2},
                  {QStringLiteral("codigoExterno"), p.value(QStringLiteral("codigoExterno"))},
                  {QStringLiteral("cnpjInstituicaoFinanceira"), QStringLiteral("16501555000157")},
                  {QStringLiteral("dataHoraCriado"), QStringLiteral("2026-12-17T10:00:00")},
                  {QStringLiteral("tipo"), p.value(QStringLiteral("tipo"))},
                  {QStringLiteral("serialDispositivo"), QStringLiteral("DEV-1")}};
    return QJsonDocument(t).toJson(QJsonDocument::Compact);
}

// Everything the socket benchmarks share: a temporary directory, the fake hub, the till, the
// terminal and a sale with one debit payment of 30.10. The directory is declared first so that it
// is destroyed last, after the members that may still use it.
struct Cenario {
    QTemporaryDir dir;
    std::unique_ptr<test_support::FakePagamentoHub> fake;
    std::shared_ptr<Cliente> cliente = std::make_shared<Cliente>();
    std::shared_ptr<PagamentoIntegradoConfigService> config;
    PagamentoIntegradoPOSDto terminal;
    VendaDto venda;

    Cenario()
    {
        // This comes before the settings and the database are touched, so that any relative path
        // they open falls in the temporary directory and not where the benchmark was started.
        QDir::setCurrent(dir.path());
        InstalacaoSettings::reload();
        // The fake below is built with the same key, IV and access key. If the two sides differed,
        // neither could read the other's payloads.
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubAesChave"), QString::fromUtf8(kKey));
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubAesIv"), QString::fromUtf8(kIv));
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubChave"), kChave);
        SQFLiteHelper::getDb();
        fake = std::make_unique<test_support::FakePagamentoHub>(kKey, kIv, kChave);
        // Long enough that a ping should not fall inside an exchange. trocaNua counts record
        // separators, and a ping would be counted as one of the answers it waits for.
        fake->intervaloPingMs = 60000;
        // The pairing code is the lookup key and "POS-9" the serial that comes back. The terminal
        // used for charges, filled in below, carries the same serial.
        fake->terminais[QStringLiteral("AB12CD")] = {test_support::TerminalFake::Resposta::vincular,
                                                     R"({"nome":"Smart","status":1,"serial":"POS-9","possuiPix":true})", {}};
        // The fake answers by method name, to the user who made the call: a charge gets its
        // approval at once, so no human delay is measured, and "Eco" gets its own argument back,
        // which is the echo trocaNua waits for.
        fake->aoInvocar = [](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
            if (inv.target == QLatin1String("SolicitarPagamento")) f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json));
            if (inv.target == QLatin1String("Eco")) f.enviarEvento(inv.userId, QStringLiteral("Eco"), inv.json.toUtf8());
        };
        config = std::make_shared<PagamentoIntegradoConfigService>();
        config->nomeUsuarioSistema = [] { return QStringLiteral("bench"); };
        terminal.base.id = QStringLiteral("pos-1");
        terminal.nome = QStringLiteral("Smart");
        terminal.serial = QStringLiteral("POS-9");
        VendaFormaPagamentoDto p;
        // This id ties the charge together: BM_Cobranca_Hub uses it as the external code, in the
        // pending row and to find the payment that receives the transaction.
        p.base.id = QStringLiteral("pagamento-1");
        p.formaPagamento = EnumFormaPagamento::cartaoDebito;
        p.valor = 30.1;
        venda.tipoVenda = EnumTipoVenda::negociacao;
        venda.valorTotal = 30.1;
        venda.pagamento.formasPagamento.append(p);
    }
    // A fresh set for each hub, but the till and the configuration are shared pointers, so
    // successive hubs work on the same client state.
    PagamentoHub::Dependencias dependencias()
    {
        PagamentoHub::Dependencias d;
        d.cliente = cliente;
        d.config = config;
        d.baseCentralizada = [] { return BaseCentralizadaDto(); };
        d.cpfCnpjEmpresa = [] { return QStringLiteral("12345678000190"); };
        d.url = fake->url();
        return d;
    }
};

// Built on the first call, which has to come after main creates the QCoreApplication, since the
// fake hub needs it. The benchmarks call this before their loops, so the setup is not timed.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

// Runs a coroutine to its end from plain code: it is started detached, events are processed until
// it sets the flag, and then its value is returned or its exception thrown again here. T cannot be
// void, because the result is held in a std::optional<T>.
template <typename T>
T rodar(QCoro::Task<T> t)
{
    auto pronto = std::make_shared<bool>(false);
    auto valor = std::make_shared<std::optional<T>>();
    auto erro = std::make_shared<std::exception_ptr>();
    // The lambda captures nothing and takes all it needs as parameters. Parameters are moved into
    // the coroutine frame, while captures would stay in the temporary lambda, which is gone once
    // this statement ends and the coroutine may still be suspended.
    detach([](QCoro::Task<T> t, std::shared_ptr<bool> pronto, std::shared_ptr<std::optional<T>> valor,
              std::shared_ptr<std::exception_ptr> erro) -> QCoro::Task<void> {
        try {
            *valor = co_await std::move(t);
        } catch (...) {
            *erro = std::current_exception();
        }
        *pronto = true;
    }(std::move(t), pronto, valor, erro));
    esperarEventos([pronto] { return *pronto; });
    // The flag is set after success and failure alike, so the error has to be checked before the
    // optional is read. After a failure it is empty.
    if (*erro) std::rethrow_exception(*erro);
    return std::move(**valor);
}

// The bare exchange: the negotiation POST, the socket, the handshake and one frame echoed back.
void trocaNua(Cenario& c, const QString& argumento)
{
    const QString userId = QStringLiteral("group_12345678000190_bench_1");
    HttpRequest pedido;
    pedido.method = "POST";
    pedido.url = c.fake->url() + QStringLiteral("/negotiate?negotiateVersion=1");
    pedido.headers = {{QStringLiteral("chave"), kChave}, {QStringLiteral("userId"), userId}};
    pedido.timeoutMs = 3000;
    // The blocking send goes to the background while this thread keeps processing events until the
    // reply is in.
    const HttpResponse r = rodar(Background::run([pedido] { return HttpClient::send(pedido); }));
    // The token from the negotiation goes back as the "id" of the socket URL, which is how the
    // server links the two requests. The POST therefore has to finish before the socket opens.
    const QString token = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("connectionToken")).toString();
    QUrl u(c.fake->url());
    u.setScheme(QStringLiteral("ws"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), token);
    u.setQuery(q);
    QNetworkRequest req(u);
    req.setRawHeader("chave", kChave.toUtf8());
    req.setRawHeader("userId", userId.toUtf8());
    QWebSocket ws;
    int quadros = 0;
    bool aberto = false;
    QObject::connect(&ws, &QWebSocket::connected, [&] { aberto = true; });
    // Counts 0x1e separators and not messages, because one text message may carry several records.
    // The handshake reply brings the count to 1, the completion and the echo to 3, in whatever
    // order or grouping they arrive.
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& t) { quadros += int(t.count(QLatin1Char('\x1e'))); });
    ws.open(req);
    esperarEventos([&] { return aberto; });
    // The handshake has to be the first record on the socket, and its reply is awaited before
    // anything is invoked.
    ws.sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
    esperarEventos([&] { return quadros >= 1; });
    // The argument is inserted without JSON escaping, so it must not contain quotes or
    // backslashes. The separator is appended apart because a raw string literal would keep \x1e as
    // four plain characters.
    const QString frame = QStringLiteral(R"({"type":1,"invocationId":"1","target":"Eco","arguments":["%1"]})").arg(argumento) + QLatin1Char('\x1e');
    ws.sendTextMessage(frame);
    esperarEventos([&] { return quadros >= 3; });  // the completion and the echo
    ws.close();
}

void BM_Pareamento_Hub(benchmark::State& state)
{
    Cenario& c = cenario();
    for (auto _ : state) {
        // The hub and the service live inside the loop body, so closing them at the end of the
        // iteration is part of the measured time.
        auto hub = rodar(PagamentoHub::novo(c.dependencias()));
        PagamentoHubConexaoPOSService servico(hub);
        const POSHubDto pos = rodar(servico.vincularPOS(QStringLiteral("AB12CD")));
        benchmark::DoNotOptimize(pos.serial);
    }
}
// Real time is used because most of the work is waiting on sockets and other threads, which the
// CPU time of this thread would miss. One iteration times fifty repetitions gives fifty separate
// samples, reported only as aggregates.
BENCHMARK(BM_Pareamento_Hub)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kRepeticoes)->ReportAggregatesOnly(true);

void BM_Pareamento_BareSocket(benchmark::State& state)
{
    Cenario& c = cenario();
    // Encrypted once before the loop, so the bare form times the transport and no cipher work of
    // its own.
    const QString arg = c.fake->cifrar(R"({"codigoVinculacao":"AB12CD"})");
    for (auto _ : state) trocaNua(c, arg);
}
BENCHMARK(BM_Pareamento_BareSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kRepeticoes)->ReportAggregatesOnly(true);

void BM_Cobranca_Hub(benchmark::State& state)
{
    Cenario& c = cenario();
    PagamentoHubDto pedido;
    pedido.valor = 30.1;
    pedido.tipo = 4;
    pedido.codigoExterno = QStringLiteral("pagamento-1");
    for (auto _ : state) {
        // The pending row is written before the hub is even created, so it exists for the whole
        // charge. The id returned here is what aprovar and remover use to reach that same row.
        const qint64 id = CobrancasPendentes::registrar(c.venda, QStringLiteral("pagamento-1"), c.terminal);
        auto hub = rodar(PagamentoHub::novo(c.dependencias()));
        PagamentoHubCobrancaService servico(pedido, c.terminal, hub);
        const TransacaoHubDto t = rodar(servico.cobrar({}, {}));
        // The transaction is applied to a copy, so the shared sale stays unpaid and each
        // repetition starts from the same state.
        VendaDto aprovada = c.venda;
        CobrancasPendentes::aplicarTransacao(aprovada, QStringLiteral("pagamento-1"), t, c.terminal);
        CobrancasPendentes::aprovar(id, aprovada, c.terminal);
        CobrancasPendentes::remover(id);
        benchmark::DoNotOptimize(aprovada.pagamento.formasPagamento[0].transacao);
    }
}
BENCHMARK(BM_Cobranca_Hub)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kRepeticoes)->ReportAggregatesOnly(true);

// The three statements of the pending row on the bare SQLite API, the JSON made beforehand.
void BM_Cobranca_BareSocketSql(benchmark::State& state)
{
    Cenario& c = cenario();
    const QString arg = c.fake->cifrar(R"({"valor":30.1,"tipo":4,"codigoExterno":"pagamento-1"})");
    const QByteArray json = QByteArray(2000, 'x');
    sqlite3* h = nullptr;
    // A second connection to the database file that SQFLiteHelper already has open, so that the
    // statements run without the helper's code around them.
    sqlite3_open(SQFLiteHelper::getDb()->path().toUtf8().constData(), &h);
    // With two connections on one file a lock may be held by the other. SQLite then retries for up
    // to five seconds instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(h, 5000);
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO transacao_pendente (data_hora_criado, id_venda_forma_pagamento, venda_json) VALUES ('2026-12-17', 'p', ?)", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, json.constData(), int(json.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
        // Read right after the INSERT, since it reports the latest insert of this connection. The
        // UPDATE and the DELETE find the row by it.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(h);
        // Placed between the INSERT and the UPDATE to keep the order of a real charge: row
        // written, terminal asked, row updated, row deleted. No statement or transaction is open
        // during the wait.
        trocaNua(c, arg);
        sqlite3_prepare_v2(h, "UPDATE transacao_pendente SET venda_json = ? WHERE id_transacao_pendente = ?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, json.constData(), int(json.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, id);
        sqlite3_step(s);
        sqlite3_finalize(s);
        sqlite3_prepare_v2(h, "DELETE FROM transacao_pendente WHERE id_transacao_pendente = ?", -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, id);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
}
BENCHMARK(BM_Cobranca_BareSocketSql)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kRepeticoes)->ReportAggregatesOnly(true);

// A payload of the shape the hub carries, different for each i. Both %1 marks take the same
// number: 7 gives "group_x_7" and "pagamento-7".
QByteArray carga(int i)
{
    return QStringLiteral(R"({"serialPOS":"POS-9","serialCliente":"serial-do-caixa","origemConexaoId":"group_x_%1","valor":30.1,"tipo":1,)"
                          R"("codigoExterno":"pagamento-%1","tipoParcelamento":3,"numeroParcelas":3})")
        .arg(i)
        .toUtf8();
}

void BM_Cifrar1000_Encrypter(benchmark::State& state)
{
    // One encrypter serves all payloads and is built outside the loop with them, so an iteration
    // measures 1,000 encryptions and 1,000 decryptions and nothing else.
    const PagamentoHubEncryterAes aes(kKey, kIv);
    std::vector<QByteArray> cargas;
    for (int i = 0; i < 1000; ++i) cargas.push_back(carga(i));
    for (auto _ : state)
        for (const QByteArray& c : cargas) benchmark::DoNotOptimize(aes.decrypt(aes.encrypt(c)));
}
BENCHMARK(BM_Cifrar1000_Encrypter)->Unit(benchmark::kMillisecond);

// EVP on the same bytes, base64 both ways, one context per call as the hub's messages come.
QByteArray evp(const QByteArray& in, bool cifrar)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding adds 1 to 16 bytes when encrypting, so 32 spare bytes are enough. For 100 bytes in,
    // Update writes 96 and Final a padded block of 16, so the result is 112. Decrypting those 112
    // gives 96 and then 4.
    QByteArray out(in.size() + 32, Qt::Uninitialized);
    int n = 0;
    int f = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey.constData()),
                      reinterpret_cast<const unsigned char*>(kIv.constData()), cifrar ? 1 : 0);
    EVP_CipherUpdate(ctx, o, &n, reinterpret_cast<const unsigned char*>(in.constData()), int(in.size()));
    // Final writes after the n bytes Update produced, and its own count goes to f. Both are needed
    // to cut the buffer to its real length below.
    EVP_CipherFinal_ex(ctx, o + n, &f);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + f);
    return out;
}

void BM_Cifrar1000_RawEvp(benchmark::State& state)
{
    std::vector<QByteArray> cargas;
    for (int i = 0; i < 1000; ++i) cargas.push_back(carga(i));
    for (auto _ : state)
        for (const QByteArray& c : cargas) {
            // Goes through a QString to include the conversion to text and back. Base64 is plain
            // ASCII, so Latin-1 loses nothing.
            const QString texto = QString::fromLatin1(evp(c, true).toBase64());
            benchmark::DoNotOptimize(evp(QByteArray::fromBase64(texto.toLatin1()), false));
        }
}
BENCHMARK(BM_Cifrar1000_RawEvp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Has to exist before any benchmark runs, because the sockets and the waiting in rodar and
    // trocaNua depend on its event processing.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

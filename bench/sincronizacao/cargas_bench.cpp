// The whole-table loads of one entity against the fake centralised base, beside the bare work of
// the same pages: 100,000 products downloaded (triggers dropped, as the walk loads them) and
// 20,000 full sales downloaded (triggers on), each against bare GETs of the same pages, a plain
// parse and prepared inserts of the same rows in one transaction; 100,000 products uploaded
// against one full scan of the table and bare POSTs of the same pages. The download counters say
// how far the process grew during the walk (a page at a time, not the table).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "fake_base_centralizada.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_sinc_services.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "shared/api/api_context.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/repositories/query_options.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/instalacao_settings.h"
#include "sincronizacao/venda_completa.h"
#include "test_pki.h"
#include "utilvano/utils/encrypt.h"

namespace {

using Json = nlohmann::ordered_json;

// kEste is the device this process runs as, and the raw upload builds its contracts with it; the
// records seeded on the server are built with kOutro, so the downloads bring in another device's
// rows.
const QString kEste = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");
const QString kOutro = QStringLiteral("22222222-bbbb-4bbb-8bbb-222222222222");
const QString kCpf = QStringLiteral("11222333000181");
// The same key goes to the fake's options, to the installation settings and to the Chave header of
// the bare requests, so all three must change together.
const QString kChave = QStringLiteral("chave-base-bench-7c6b5a4938271605");
constexpr int kProdutos = 100000;
constexpr int kVendas = 20000;

class Dispositivo : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return kEste; }
};

class Contexto : public IApiContext {
public:
    std::optional<DadosEmpresaApi> dadosEmpresa() override { return DadosEmpresaApi{QStringLiteral("Padaria"), kCpf}; }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        BaseCentralizadaApiInfo i;
        i.idDispositivo = kEste;
        return i;
    }
};

// The company's base with its products and sales, filled once for the program.
struct Ambiente {
    // Declared first and so destroyed last: the directory that holds the working files outlives
    // the fake base and the strings below it.
    QTemporaryDir dir;
    std::unique_ptr<test_support::FakeBaseCentralizada> base;
    std::string caPem;
    std::string token;

    // The order matters: the directory and the settings come first, then the fake, whose address
    // is needed for the URL, then the contexts, and only then the local database, the seeded
    // records and the token request. Each benchmark calls ambiente() before its loop, so none of
    // this is timed.
    Ambiente()
    {
        // The three folders are created relative to the current directory, so the change of
        // directory has to come before mkpath.
        QDir::setCurrent(dir.path());
        for (const char* sub : {"databases", "logs", "temp"}) QDir().mkpath(QString::fromLatin1(sub));
        caPem = test_support::sharedCa().certPem();
        const QString caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile ca(caPath);
        ca.open(QIODevice::WriteOnly);
        ca.write(QByteArray::fromStdString(caPem));
        // Closing flushes the buffered certificate to disk before its path is handed to the
        // settings.
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), kChave);
        test_support::FakeBaseCentralizada::Opcoes o;
        o.cpfCnpj = kCpf.toStdString();
        o.senhaEsperada = Encrypt::encrypt(kCpf).toStdString();
        o.chave = kChave.toStdString();
        base = std::make_unique<test_support::FakeBaseCentralizada>(o);
        // The URL comes from the fake itself, so it can only be published once the fake has been
        // constructed.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base->urlNuvem()));
        ApiContext::install(std::make_shared<Contexto>());
        BaseCentralizadaContext::install(std::make_shared<Dispositivo>());
        CreationBatch::setCityRowsSource({});
        SQFLiteHelper::getDb()->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));

        ProdUnidadeDto u;
        u.base.id = QStringLiteral("unidade-1");
        u.base.dataHoraCriado = QDateTime::currentDateTime();
        u.descricao = QStringLiteral("UN");
        u.numeroCasasDecimais = 0;
        ProdGrupoDto g;
        g.base.id = QStringLiteral("grupo-1");
        g.base.dataHoraCriado = QDateTime::currentDateTime();
        g.descricao = QStringLiteral("Padaria");
        ProdSubgrupoDto sg;
        sg.base.id = QStringLiteral("subgrupo-1");
        sg.base.dataHoraCriado = QDateTime::currentDateTime();
        sg.descricao = QStringLiteral("Pães");
        sg.idProdGrupo = QStringLiteral("grupo-1");
        for (int k = 0; k < kProdutos; ++k) {
            ProdutoDto p;
            // Zero-padded to six digits, so text order equals numeric order: k = 42 gives
            // produto-000042, and the last one is produto-099999.
            p.base.id = QStringLiteral("produto-%1").arg(k, 6, 10, QLatin1Char('0'));
            p.base.dataHoraCriado = QDateTime::currentDateTime().addSecs(k);
            p.descricao = QStringLiteral("Produto %1").arg(k);
            p.codigoProduto = 100 + k;
            // Prices cycle through 50 values: k = 0 gives 10.0, k = 49 gives 59.0 and k = 50 is
            // back at 10.0.
            p.precoVenda = 10.0 + k % 50;
            p.qtdEstoque = 100;
            p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
            p.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102"));
            p.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99"));
            p.ncm = QStringLiteral("19059090");
            p.prodUnidade = u;
            p.prodGrupo = g;
            p.prodSubgrupo = sg;
            // The JSON is put straight into the fake under its entity name and id, so seeding
            // 100,000 products costs no HTTP requests.
            base->guardar("produto", p.base.id->toStdString(), ProdutoContract(p, kOutro).toJson().dump());
        }
        // The products' unit, group and subgroup, here as a joined device has them.
        base->guardar("prod_unidade", "unidade-1", UnidadeContract(u, kOutro).toJson().dump());
        // The subgroup travels nested in its group, as no entry of its own is stored for it. The
        // copy leaves g, which the products embed, without that list.
        ProdGrupoDto comSubgrupo = g;
        comSubgrupo.prodSubgrupos.append(sg);
        base->guardar("prod_grupo", "grupo-1", GrupoContract(comSubgrupo, kOutro).toJson().dump());
        // These two loads bring the unit and the group into the local database here, ahead of any
        // product load and outside any timed loop.
        UnidadeSincService().buscarCargaInicial([](const QString&) {}, {});
        GrupoSincService().buscarCargaInicial([](const QString&) {}, {});
        for (int n = 0; n < kVendas; ++n) {
            const VendaDto v = venda_completa::venda(kOutro, n);
            base->guardar("venda", v.base.id->toStdString(), VendaContract(v, kOutro).toJson().dump());
        }
        // Asked for last, because it needs the URL, the settings and both contexts in place. The
        // bare requests send this token, so they skip the cost of obtaining one.
        token = BaseCentralizadaApi().gerarToken().toStdString();
    }
};

Ambiente& ambiente()
{
    // Built on the first call, which comes from a running benchmark and so after main has created
    // the QCoreApplication. Later calls share the same server and database, including whatever
    // earlier benchmarks changed in them.
    static Ambiente a;
    return a;
}

size_t guardar(char* data, size_t size, size_t n, void* out)
{
    // libcurl may deliver one response in several pieces, so each is appended. Returning anything
    // other than size * n would make it abort the transfer.
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// One handle for every request: one connection, one TLS handshake.
struct CurlNu {
    // The handle keeps raw pointers to headers and to resposta, so both must live as long as it
    // does, and a CurlNu must stay where it was built rather than be copied or moved.
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_blob ca;
    std::string resposta;
    explicit CurlNu(const Ambiente& a)
    {
        // CURL_BLOB_COPY makes libcurl take its own copy of the certificate, so caPem need not
        // outlive this call for its sake. The cast is there only because the blob's pointer is not
        // const.
        ca = curl_blob{const_cast<char*>(a.caPem.data()), a.caPem.size(), CURL_BLOB_COPY};
        headers = curl_slist_append(headers, ("Chave: " + kChave.toStdString()).c_str());
        headers = curl_slist_append(headers, ("Authorization: Bearer " + a.token).c_str());
        headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
        // An empty Expect header stops libcurl from announcing large bodies with "Expect:
        // 100-continue" and waiting for the answer, which would add a pause to the upload pages.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);
    }
    ~CurlNu()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    const std::string& enviar(const std::string& url, const char* metodo, const std::string* corpo = nullptr)
    {
        // The returned reference points at this buffer, so the next request overwrites it. A
        // failed transfer throws; an HTTP error status does not, and its body comes back like any
        // other.
        resposta.clear();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        if (corpo) {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 0L);
            // POSTFIELDS does not copy the body, so corpo must stay alive until the transfer ends.
            // The explicit size spares libcurl from measuring it as a C string. With a body the
            // request is a POST and metodo is not read.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo->size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo->data());
        } else {
            // Turns the handle back from a preceding POST to a request without a body; any verb
            // other than GET is then laid over it.
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            if (std::string(metodo) != "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo);
        }
        if (curl_easy_perform(curl) != CURLE_OK) throw std::runtime_error("curl");
        return resposta;
    }
    // Unwraps the answer's "data" member. If the object has none, the result is null, which counts
    // as empty and so ends the page loops.
    Json dados(const std::string& url) { return Json::parse(enviar(url, "GET"))["data"]; }
};

// "valorTotal" -> "valor_total"; "id" -> the table's key column; the sale's "codigo" -> "codigo_venda".
std::string coluna(const std::string& chave, const std::string& tabela)
{
    // For example, "id" of venda_item becomes id_venda_item.
    if (chave == "id") return "id_" + tabela;
    if (chave == "codigo" && tabela == "venda") return "codigo_venda";
    // The product's references carry a prefix the general rule cannot produce. In "idUnidade" the
    // letter after "id" is U, so the recursive call gets "unidade" and the result is
    // id_prod_unidade rather than id_unidade; G and S work the same way.
    if (tabela == "produto" && (chave == "idUnidade" || chave == "idGrupo" || chave == "idSubgrupo"))
        return "id_prod_" + coluna(chave.substr(2, 1) == "U" ? "unidade" : chave.substr(2, 1) == "G" ? "grupo" : "subgrupo", tabela);
    std::string out;
    for (char c : chave) {
        // Only ASCII capitals are split, and the comma keeps both appends under the one if:
        // "precoVenda" gives preco_venda.
        if (c >= 'A' && c <= 'Z') out += '_', out += char(c - 'A' + 'a');
        else out += c;
    }
    return out;
}

// A prepared insert of the scalar members of a JSON object that name a column of the table,
// made from the first object seen; a member the object lacks is stored as 0.
class InsertCru {
public:
    // Nothing is prepared yet, as the columns depend on the first object. pai names the column
    // that holds the parent's id, empty for a top-level table. The connection is borrowed and must
    // outlive this object.
    InsertCru(sqlite3* h, std::string tabela, std::string pai = {}) : h_(h), tabela_(std::move(tabela)), pai_(std::move(pai)) {}
    // Finalizing a null statement is a no-op, so an object that never inserted a row needs no
    // special case.
    ~InsertCru() { sqlite3_finalize(s_); }

    void inserir(const Json& j, const std::string& idPai = {})
    {
        if (!s_) preparar(j);
        // Parameter numbers follow the order fixed by preparar: the parent's id first, if there is
        // one, then one for each entry of chaves_.
        int i = 1;
        if (!pai_.empty()) sqlite3_bind_text(s_, i++, idPai.data(), int(idPai.size()), SQLITE_TRANSIENT);
        for (const std::string& k : chaves_) {
            const auto it = j.find(k);
            if (it == j.end() || it->is_null()) {
                // The 0 that stands in for other absent members would repeat from row to row in a
                // key column, so a missing id gets a fresh UUID.
                if (k == "id") {
                    const std::string novo = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
                    // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because
                    // novo is gone before the statement is stepped.
                    sqlite3_bind_text(s_, i, novo.data(), int(novo.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_null(s_, i);
                }
            } else if (it->is_boolean()) {
                sqlite3_bind_int(s_, i, it->get<bool>() ? 1 : 0);
            } else if (it->is_number_integer()) {
                // Integers are tested before is_number, which is true for them too; the other way
                // round they would be bound as doubles.
                sqlite3_bind_int64(s_, i, it->get<std::int64_t>());
            } else if (it->is_number()) {
                sqlite3_bind_double(s_, i, it->get<double>());
            } else {
                // Only strings are expected here. get_ref throws if a later object holds an array
                // or an object under a key that was scalar in the first one.
                const std::string& t = it->get_ref<const std::string&>();
                sqlite3_bind_text(s_, i, t.data(), int(t.size()), SQLITE_TRANSIENT);
            }
            ++i;
        }
        if (sqlite3_step(s_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(h_));
        // The reset readies the statement for the next row and ends its execution before the
        // caller commits. Old bindings survive it, but the loop above binds each parameter again.
        sqlite3_reset(s_);
    }

private:
    void preparar(const Json& j)
    {
        std::map<std::string, bool> colunas;
        for (const QString& c : tableColumnNames(QString::fromStdString(tabela_))) colunas[c.toStdString()] = true;
        // The parent's column leads the list with a plain marker, which is why inserir binds idPai
        // as parameter 1.
        std::string cols = pai_, marcas = pai_.empty() ? "" : "?";
        for (const auto& [k, v] : j.items()) {
            // Nested lists and objects have no column here; the caller inserts the ones it wants
            // through another InsertCru.
            if (v.is_object() || v.is_array()) continue;
            const std::string c = coluna(k, tabela_);
            // Members without a matching column are dropped. The parent's column is skipped
            // because it already heads the list, and naming it twice would supply two values for
            // it.
            if (!colunas.count(c) || c == pai_) continue;
            chaves_.push_back(k);
            colunasUsadas_.push_back(c);
            cols += (cols.empty() ? "" : ",") + c;
            // A member the JSON leaves out is the record's default, stored as 0.
            marcas += marcas.empty() ? "IFNULL(?, 0)" : ",IFNULL(?, 0)";
        }
        // A required column the JSON does not name under its own name gets a filler.
        for (const Row& c : SQFLiteHelper::getDb()->query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(QString::fromStdString(tabela_)))) {
            const std::string nome = c.text(u"name").toStdString();
            // Nullable columns and those with a default can be left to SQLite, and the parent's
            // and the JSON's columns are already listed. Anything else would make the insert fail
            // on NOT NULL.
            if (c.integer(u"notnull") == 0 || !c.isNull(u"dflt_value") || nome == pai_ ||
                std::find(colunasUsadas_.begin(), colunasUsadas_.end(), nome) != colunasUsadas_.end())
                continue;
            cols += (cols.empty() ? "" : ",") + nome;
            // The filler follows the declared type: INTEGER contains INT and gets 0, TEXT gets an
            // empty string. It is a literal, so it takes no parameter and the numbering in inserir
            // is unaffected.
            marcas += std::string(marcas.empty() ? "" : ",") + (c.text(u"type").contains(QLatin1String("INT")) ? "0" : "''");
        }
        // For a child of a sale whose first member is "id" this begins: INSERT INTO venda_item
        // (id_venda,id_venda_item,...) VALUES (?,IFNULL(?, 0),...).
        const std::string sql = "INSERT INTO " + tabela_ + " (" + cols + ") VALUES (" + marcas + ")";
        if (sqlite3_prepare_v2(h_, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h_));
    }

    sqlite3* h_;
    std::string tabela_, pai_;
    std::vector<std::string> chaves_, colunasUsadas_;
    sqlite3_stmt* s_ = nullptr;
};

// The process's resident size and its peak since the last reset, in KB.
long statusKb(const char* campo)
{
    // A line looks like "VmRSS:   51200 kB". The match is on the start of the line, and stol skips
    // the blanks and stops at the unit. If no line matches, or the file cannot be opened, the
    // result is 0.
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind(campo, 0) == 0) return std::stol(linha.substr(std::strlen(campo)));
    return 0;
}
// On Linux, writing 5 here sets the peak (VmHWM) back to the current resident size. The temporary
// stream closes at the end of the statement, so the reset is done on return.
void zerarPico() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Call inicio before the work and mb after it. A start at 51200 KB with a peak of 61440 KB gives
// 10.0, even if the memory has been released by then.
struct Crescimento {
    long antes = 0;
    void inicio()
    {
        zerarPico();
        antes = statusKb("VmRSS:");
    }
    double mb() const { return double(statusKb("VmHWM:") - antes) / 1024.0; }
};

void triggers(bool ligadas)
{
    auto db = SQFLiteHelper::getDb();
    // All triggers are dropped first in both cases, so the result is the same whatever state the
    // previous benchmark left, and enabling never meets triggers that already exist.
    SQFliteUtils::removerTodasTriggers(*db);
    if (!ligadas) return;
    Batch b;
    SQFLiteHelper::habilitarTriggers(b);
    b.commit(*db);
}

qint64 contar(const char* tabela)
{
    // A table name cannot be a bound parameter, so it is written into the SQL; the callers pass
    // literals.
    return SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))).toLongLong();
}

void limparVendas()
{
    auto db = SQFLiteHelper::getDb();
    // Rows go from the deepest child up to venda, an order that also holds with foreign keys on.
    // Each table is emptied whole, so every conta_pagar_receber row goes, whatever it came from.
    for (const char* t : {"venda_item_complemento_item", "venda_item", "venda_forma_pagamento", "conta_pagar_receber", "venda_atendimento", "venda"})
        db->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

void BM_Baixar100MilProdutos_Servico(benchmark::State& state)
{
    ambiente();
    triggers(false);
    ProdutoSincService servico;
    Crescimento c;
    double pico = 0;
    for (auto _ : state) {
        c.inicio();
        servico.buscarCargaInicial([](const QString&) {}, {});
        pico = std::max(pico, c.mb());
    }
    // A load that stopped early would look fast, so a wrong row count marks the run as failed
    // instead of reporting its time.
    if (contar("produto") != kProdutos) state.SkipWithError("the products did not all arrive");
    state.counters["cresceu_mb"] = pico;
}

void BM_Baixar100MilProdutos_RawGetParseInsert(benchmark::State& state)
{
    Ambiente& a = ambiente();
    // The same trigger state as in the service's run, so that both pay the same price for an
    // insert.
    triggers(false);
    CurlNu curl(a);
    const std::string raiz = a.base->urlNuvem() + "v1/produtos/";
    auto db = SQFLiteHelper::getDb();
    Crescimento c;
    double pico = 0;
    for (auto _ : state) {
        c.inicio();
        const qint64 total = curl.dados(raiz + "count")["value"].get<qint64>();
        Transaction txn(*db);
        // Clears what an earlier load left, as the same ids are about to be inserted again. It is
        // part of the timed transaction, so an exception before the commit cannot leave the table
        // half filled.
        txn.db().execute(QStringLiteral("DELETE FROM produto"));
        InsertCru produto(db->handle(), "produto");
        // The offset advances by the rows actually received, and an empty page ends the loop even
        // if the count promised more. With pages of 200, the 100,000 products take 500 GETs, the
        // second one at offset 200.
        for (qint64 recebidos = 0; recebidos < total;) {
            const Json pagina = curl.dados(raiz + std::to_string(recebidos) + "/offset/200/limit");
            if (pagina.empty()) break;
            for (const Json& p : pagina) produto.inserir(p);
            recebidos += qint64(pagina.size());
        }
        txn.commit();
        pico = std::max(pico, c.mb());
    }
    if (contar("produto") != kProdutos) state.SkipWithError("the products did not all arrive");
    state.counters["cresceu_mb"] = pico;
}

void BM_Baixar20MilVendas_Servico(benchmark::State& state)
{
    ambiente();
    triggers(true);
    VendaSincService servico;
    Crescimento c;
    double pico = 0;
    for (auto _ : state) {
        // The clean-up is neither timed nor counted as growth, since c.inicio() runs after it.
        state.PauseTiming();
        limparVendas();
        state.ResumeTiming();
        c.inicio();
        servico.buscarCargaInicial([](const QString&) {}, {});
        pico = std::max(pico, c.mb());
    }
    if (contar("venda") != kVendas) state.SkipWithError("the sales did not all arrive");
    state.counters["cresceu_mb"] = pico;
}

// The sale, its items and its payments only: a floor under the service, which also stores the
// add-ons, the attendance and the receivables.
void BM_Baixar20MilVendas_RawGetParseInsert(benchmark::State& state)
{
    Ambiente& a = ambiente();
    triggers(true);
    CurlNu curl(a);
    const std::string raiz = a.base->urlNuvem() + "v1/vendas/";
    auto db = SQFLiteHelper::getDb();
    Crescimento c;
    double pico = 0;
    for (auto _ : state) {
        state.PauseTiming();
        limparVendas();
        state.ResumeTiming();
        c.inicio();
        const qint64 total = curl.dados(raiz + "count")["value"].get<qint64>();
        Transaction txn(*db);
        // The two child inserts take the sale's id as their leading column. They are declared
        // after the transaction, so their statements are finalized before it is destroyed.
        InsertCru venda(db->handle(), "venda"), item(db->handle(), "venda_item", "id_venda"),
            pagamento(db->handle(), "venda_forma_pagamento", "id_venda");
        for (qint64 recebidos = 0; recebidos < total;) {
            // Sales come 20 to a page, so 20,000 of them take 1,000 GETs.
            const Json pagina = curl.dados(raiz + std::to_string(recebidos) + "/offset/20/limit");
            if (pagina.empty()) break;
            for (const Json& v : pagina) {
                venda.inserir(v);
                const std::string id = v["id"].get<std::string>();
                // value() falls back to an empty array, so a sale without this member simply adds
                // no rows.
                for (const Json& i : v.value("vendaItens", Json::array())) item.inserir(i, id);
                for (const Json& f : v.value("vendaFormasPagamentos", Json::array())) pagamento.inserir(f, id);
            }
            recebidos += qint64(pagina.size());
        }
        txn.commit();
        pico = std::max(pico, c.mb());
    }
    if (contar("venda") != kVendas) state.SkipWithError("the sales did not all arrive");
    state.counters["cresceu_mb"] = pico;
}

void produtosLocais()
{
    // An earlier download in the same run usually makes this enough. In that case the triggers
    // stay as the last benchmark left them; after a load made here they end up on.
    if (contar("produto") == kProdutos) return;
    triggers(false);
    ProdutoSincService().buscarCargaInicial([](const QString&) {}, {});
    triggers(true);
}

void BM_Enviar100MilProdutos_Servico(benchmark::State& state)
{
    Ambiente& a = ambiente();
    produtosLocais();
    ProdutoSincService servico;
    for (auto _ : state) servico.enviarCargaInicial([](const QString&) {});
    const std::string faltou = "the products did not all reach the server: " + std::to_string(a.base->registros("produto").size()) +
                               " of " + std::to_string(contar("produto"));
    if (a.base->registros("produto").size() != size_t(kProdutos)) state.SkipWithError(faltou.c_str());
}

// One read of the whole table, then the same clear, contracts and POSTs of pages of 200.
void BM_Enviar100MilProdutos_RawVarreduraUnica(benchmark::State& state)
{
    Ambiente& a = ambiente();
    produtosLocais();
    CurlNu curl(a);
    const std::string raiz = a.base->urlNuvem() + "v1/produtos/";
    ProdutoRepositoryLocal repo;
    for (auto _ : state) {
        QueryOptions o;
        o.deleted = true;
        // Ordering by the key makes the make-up of the pages repeatable.
        o.orderBy = repo.getIdColumnName();
        const std::vector<ProdutoDto> todos = repo.getFull(o);
        // The server's products are removed first, so the final count shows only what the POSTs
        // below put there.
        curl.enviar(raiz + "remover/todos", "DELETE");
        for (size_t i = 0; i < todos.size(); i += 200) {
            Json lista = Json::array();
            // min cuts the last page short when the total is not a multiple of 200; 100,000 rows
            // make 500 full pages.
            for (size_t k = i; k < std::min(todos.size(), i + 200); ++k) lista.push_back(ProdutoContract(todos[k], kEste).toJson());
            const std::string corpo = lista.dump();
            curl.enviar(raiz + "carga-inicial", "POST", &corpo);
        }
    }
    const std::string faltou = "the products did not all reach the server: " + std::to_string(a.base->registros("produto").size()) +
                               " of " + std::to_string(contar("produto"));
    if (a.base->registros("produto").size() != size_t(kProdutos)) state.SkipWithError(faltou.c_str());
}

}  // namespace

// Benchmarks run in registration order by default. The downloads come first because the uploads
// rewrite the server's products that they read, and because they leave the local table filled for
// produtosLocais. One iteration is fixed, as each pass already covers a whole table.
BENCHMARK(BM_Baixar100MilProdutos_Servico)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Baixar100MilProdutos_RawGetParseInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Baixar20MilVendas_Servico)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Baixar20MilVendas_RawGetParseInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Enviar100MilProdutos_Servico)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Enviar100MilProdutos_RawVarreduraUnica)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // The application object must exist before the benchmarks use Qt's event-driven classes, and
    // it lives until the last of them has finished.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

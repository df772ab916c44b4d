/*
 * Tests an address in its two forms, the plain record and the observable store. For the record it
 * checks when an address counts as empty or incomplete and how its text is laid out. For the store
 * it checks filling from a record and back, notification on change, equality and a debugging text.
 * Throughout, an absent text and an empty one are different values, and a city counts in the
 * record's text just when it has a code.
 */
#include "modules/cidade/endereco/endereco_dto.h"
#include "modules/cidade/endereco/endereco_store.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace {

using T = std::optional<QString>;
const T kAbsent = std::nullopt;
const T kEmpty = QStringLiteral("");

// The code is the argument to watch: with std::nullopt the city has a name and state but is
// treated as not chosen.
CidadeDto cidade(std::optional<int> codigo, T descricao = QStringLiteral("Campinas"), T uf = QStringLiteral("SP"))
{
    CidadeDto c;
    c.base.id = QStringLiteral("cid-1");
    c.codigoCidade = codigo;
    c.descricao = std::move(descricao);
    c.siglaEstado = std::move(uf);
    return c;
}

// Empty texts and no city: the state that isEmpty() accepts. A default-built record holds absent
// texts instead and is not empty in that sense.
EnderecoDto vazio() { return EnderecoDto{kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, std::nullopt, kEmpty}; }

// Complement and reference are absent, yet the address is complete, so neither is required.
EnderecoDto completo()
{
    return EnderecoDto{QStringLiteral("Rua A"), QStringLiteral("10"), QStringLiteral("13010-000"), kAbsent,
                       QStringLiteral("Centro"), cidade(3509502), kAbsent};
}

template <typename Fn>
EnderecoDto enderecoWith(EnderecoDto e, Fn&& change)
{
    change(e);
    return e;
}

struct Case {
    const char* name;
    EnderecoDto endereco;
    bool isEmpty;
    bool incompleto;
    QString texto;
};

TEST(EnderecoDto, EmptinessCompletenessAndText)
{
    // The text has three parts: street line, district to postal code, and reference. The two line
    // breaks stay even when the parts are blank, hence "\n\n". Pieces are joined with ", ", and
    // the postal code gets "- " in front when a coded city is present, which gives "SP, - CEP:
    // 13010-000". Without a city code the district is hidden as well, and the postal code stands
    // without the dash.
    const Case cases[] = {
        {"all absent", EnderecoDto{}, false, true, QStringLiteral("\n\n")},
        {"empty texts, no city", vazio(), true, true, QStringLiteral("\n\n")},
        {"empty texts, city without code", enderecoWith(vazio(), [](auto& e) { e.cidade = cidade(std::nullopt); }), true, true,
         QStringLiteral("\n\n")},
        {"empty texts, coded city", enderecoWith(vazio(), [](auto& e) { e.cidade = cidade(3509502); }), false, true,
         QStringLiteral("\nCampinas, SP\n")},
        {"spaces are not empty", enderecoWith(vazio(), [](auto& e) { e.numero = QStringLiteral(" "); }), false, true,
         QStringLiteral("\n\n")},
        {"example", enderecoWith(completo(), [](auto& e) { e.pontoReferencia = QStringLiteral("Portão azul"); }), false, false,
         QStringLiteral("Rua A, 10\nCentro, Campinas, SP, - CEP: 13010-000\nReferência: Portão azul")},
        {"no reference ends with a newline", completo(), false, false,
         QStringLiteral("Rua A, 10\nCentro, Campinas, SP, - CEP: 13010-000\n")},
        {"city without code hides district, city and state",
         enderecoWith(completo(), [](auto& e) { e.cidade = cidade(std::nullopt); }), false, true,
         QStringLiteral("Rua A, 10\nCEP: 13010-000\n")},
        {"postal code alone has no prefix", EnderecoDto{.cep = QStringLiteral("01001-000")}, false, true,
         QStringLiteral("\nCEP: 01001-000\n")},
        {"blank district still chooses the prefix",
         enderecoWith(completo(), [](auto& e) { e.bairro = QStringLiteral("  "); e.cidade = cidade(1, kEmpty, kAbsent); }), false,
         false, QStringLiteral("Rua A, 10\n- CEP: 13010-000\n")},
        {"blank parts of the street line are skipped, untrimmed values kept",
         enderecoWith(completo(), [](auto& e) { e.numero = QStringLiteral(" "); e.complemento = QStringLiteral(" ap 2 "); }),
         false, false, QStringLiteral("Rua A,  ap 2 \nCentro, Campinas, SP, - CEP: 13010-000\n")},
        {"empty postal code is incomplete and not shown", enderecoWith(completo(), [](auto& e) { e.cep = kEmpty; }), false, true,
         QStringLiteral("Rua A, 10\nCentro, Campinas, SP\n")},
        {"missing district is incomplete", enderecoWith(completo(), [](auto& e) { e.bairro = kAbsent; }), false, true,
         QStringLiteral("Rua A, 10\nCampinas, SP, - CEP: 13010-000\n")},
        {"blank reference shows nothing", enderecoWith(completo(), [](auto& e) { e.pontoReferencia = QStringLiteral("  "); }),
         false, false, QStringLiteral("Rua A, 10\nCentro, Campinas, SP, - CEP: 13010-000\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Blank and empty differ by method: a number of one space makes the address not empty, but
        // the street line still leaves it out.
        EXPECT_EQ(c.endereco.isEmpty(), c.isEmpty);
        EXPECT_EQ(c.endereco.notIsEmpty(), !c.isEmpty);
        EXPECT_EQ(c.endereco.incompleto(), c.incompleto);
        EXPECT_EQ(c.endereco.enderecoCompleto(), c.texto);
    }
}

TEST(EnderecoStore, RoundTripThroughTheRecord)
{
    EnderecoDto dto = completo();
    dto.pontoReferencia = QStringLiteral("Portão azul");
    EnderecoStore store;
    store.fromDto(dto);
    ASSERT_NE(store.cidade(), nullptr);
    ASSERT_TRUE(store.cidade()->estado().has_value());
    // The record holds the state as a short text in the city, while the store keeps it as an
    // object of its own; toDto() has to flatten it again.
    EXPECT_EQ(store.cidade()->estado()->sigla(), QStringLiteral("SP"));
    EXPECT_EQ(store.cidade()->base.id, QStringLiteral("cid-1"));

    const EnderecoDto back = store.toDto();
    EXPECT_EQ(back.logradouro, dto.logradouro);
    EXPECT_EQ(back.complemento, kAbsent);
    ASSERT_TRUE(back.cidade.has_value());
    EXPECT_EQ(back.cidade->codigoCidade, 3509502);
    EXPECT_EQ(back.cidade->siglaEstado, QStringLiteral("SP"));
    EXPECT_EQ(store.enderecoCompleto(), dto.enderecoCompleto());

    // A missing record is ignored and the old city stays. A record that is present replaces
    // everything, so in the next step its absent city and number clear those of the store.
    store.fromDto(std::nullopt);
    EXPECT_NE(store.cidade(), nullptr);
    store.fromDto(enderecoWith(dto, [](auto& e) { e.cidade.reset(); e.numero.reset(); }));
    EXPECT_EQ(store.cidade(), nullptr);
    EXPECT_EQ(store.numero(), kAbsent);
}

TEST(EnderecoStore, SettersNotifyAndReturnWhatTheyWereGiven)
{
    EnderecoStore store;
    std::vector<T> seen;
    // Collects the postal code on each change. The value at creation is not reported, so the two
    // setter calls give exactly two entries, the second one absent.
    Reaction<T> r([&] { return store.cep(); }, [&](const T& v) { seen.push_back(v); });
    EXPECT_EQ(store.setCep(QStringLiteral("13010-000")), QStringLiteral("13010-000"));
    EXPECT_EQ(store.setCep(kAbsent), kAbsent);
    EXPECT_EQ(seen, (std::vector<T>{QStringLiteral("13010-000"), kAbsent}));
    auto c = std::make_unique<CidadeStore>();
    // Taken before the move, which leaves c empty. The store must keep this very object and not a
    // copy, and the pointers compared below prove it.
    CidadeStore* raw = c.get();
    EXPECT_EQ(store.setCidade(std::move(c)), raw);
    EXPECT_EQ(store.cidade().get(), raw);
}

std::unique_ptr<CidadeStore> cidadeStore(std::optional<int> codigo, T nome, const char* uf)
{
    auto c = std::make_unique<CidadeStore>();
    c->fromDto(cidade(codigo, std::move(nome), QString::fromLatin1(uf)));
    return c;
}

TEST(EnderecoStore, EqualityTrimsTextsAndComparesOnlyTheCityName)
{
    // Varies complement, city and street; the other fields are fixed, so a difference in the
    // result comes from one of those three.
    auto make = [](T complemento, std::unique_ptr<CidadeStore> c, T logradouro = QStringLiteral("Rua A")) {
        return std::make_unique<EnderecoStore>(EnderecoStore::Campos{
            logradouro, QStringLiteral("10"), QStringLiteral("13010-000"), std::move(complemento),
            QStringLiteral("Centro"), std::move(c), kAbsent});
    };
    auto base = make(kEmpty, cidadeStore(1, QStringLiteral("Campinas"), "SP"));
    EXPECT_TRUE(base->equals(base.get()));
    EXPECT_FALSE(base->equals(nullptr));
    // Equal despite another city code and another state: the city is compared by its name, trimmed
    // like the other texts.
    EXPECT_TRUE(*base == *make(QStringLiteral("  "), cidadeStore(2, QStringLiteral(" Campinas "), "MG"),
                               QStringLiteral("  Rua A ")));
    // Trimming does not bridge absent and empty: an absent complement differs from "".
    EXPECT_FALSE(*base == *make(kAbsent, cidadeStore(1, QStringLiteral("Campinas"), "SP")));
    EXPECT_FALSE(*base == *make(kEmpty, cidadeStore(1, QStringLiteral("Valinhos"), "SP")));
    EXPECT_FALSE(*base == *make(kEmpty, nullptr));
    // With no city, the name to compare is absent, which equals the absent name of a city that has
    // none.
    EXPECT_TRUE(*make(kEmpty, nullptr) == *make(kEmpty, cidadeStore(1, kAbsent, "SP")));
}

TEST(EnderecoStore, TextFormWritesAbsentValuesAsNull)
{
    EnderecoStore store(EnderecoStore::Campos{.logradouro = QStringLiteral("Rua A")});
    // The line break and four spaces at the end belong to the expected text.
    EXPECT_EQ(store.toString(), QStringLiteral("logradouro: Rua A,\nnumero: null,\ncep: null,\ncomplemento: null,\n"
                                               "bairro: null,\ncidade: null,\npontoReferencia: null\n    "));
}

}  // namespace

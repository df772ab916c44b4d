#pragma once

// Instantiations of the JSON library that nearly every test unit needs, made once in the tests'
// precompiled header instead of again in each unit: building a value from a text literal (one
// instantiation per literal length, keys of initializer lists included), comparing a value with
// gtest, parsing and indexing. The function is never called; naming these uses inside it is what
// makes the precompiled header instantiate them (it is built with -fpch-instantiate-templates).

#include <cstddef>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace json_instancias {

template <typename J, std::size_t N>
void literal(J& j, const char (&s)[N])
{
    nlohmann::detail::json_ref<J> ref(s);
    J valor(s);
    (void)testing::internal::EqHelper::Compare("", "", j, s);
}

// Literals up to 32 characters long (keys and short values).
template <typename J, std::size_t... N>
void literais(J& j, const char* p, std::index_sequence<N...>)
{
    (literal<J>(j, *reinterpret_cast<const char(*)[N + 1]>(p)), ...);
}

template <typename J>
void valores(J& j, const char* p, const std::string& s)
{
    J lista = {{"a", 1}, {"b", s}, {"c", nullptr}, {"d", 1.5}, {"e", true}};
    J copia(lista);
    J movido(std::move(copia));
    J objeto = J::object();
    J arr = J::array();
    arr.push_back(lista);
    arr.push_back(std::move(movido));
    arr.emplace_back(s);
    j = J::parse(s);
    j = J::parse(std::string(s));
    std::string t = s;
    j = J::parse(t);
    j = J::parse(p);
    j = J::parse(s.begin(), s.end());
    (void)J::parse(s, nullptr, false);
    (void)J::accept(s);
    (void)j.dump();
    (void)j.dump(2);
    (void)j[p];
    (void)j[s];
    (void)j.at(s);
    (void)j.at(0);
    (void)j[0];
    (void)j.size();
    (void)j.template get<std::string>();
    (void)j.template get<int>();
    (void)j.template get<long long>();
    (void)j.template get<double>();
    (void)j.template get<bool>();
    for (auto& e : j.items()) (void)e.key();
    for (auto& e : j) (void)e;
    (void)j.find(s);
    (void)j.count(s);
    j[s] = s;
    j[s] = 1;
    j[s] = 1LL;
    j[s] = 1.5;
    j[s] = true;
    j[s] = nullptr;
    (void)testing::internal::EqHelper::Compare("", "", j, s);
    (void)testing::internal::EqHelper::Compare("", "", j, p);
    (void)testing::internal::EqHelper::Compare("", "", j, j);
    (void)testing::internal::EqHelper::Compare("", "", j, 1);
    (void)testing::internal::EqHelper::Compare("", "", j, 1LL);
    (void)testing::internal::EqHelper::Compare("", "", j, 1.5);
    (void)testing::internal::EqHelper::Compare("", "", j, true);
    (void)testing::internal::EqHelper::Compare("", "", s, j.template get<std::string>());
    (void)(j == s);
    (void)(j != s);
    (void)(j == j);
    (void)(j != j);
}

inline void todas(nlohmann::ordered_json& o, nlohmann::json& j, const char* p, const std::string& s)
{
    literais(o, p, std::make_index_sequence<32>{});
    valores(o, p, s);
    valores(j, p, s);
}

}  // namespace json_instancias

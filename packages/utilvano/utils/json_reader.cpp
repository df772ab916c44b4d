#include "utilvano/utils/json_reader.h"

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace JsonReader {
namespace {

// The library's own tree builder, stopped at the first container past the limit. Its parser keeps
// its levels on the heap, so only the value built needs the bound. (The callback form of the
// parser would do too, but it scans the parent after every closed container: quadratic on a
// long list of records.)
template <typename J>
class LimitedBuilder : public nlohmann::json_sax<J> {
public:
    explicit LimitedBuilder(J& result) : dom_(result, false) {}

    bool null() override { return dom_.null(); }
    bool boolean(bool v) override { return dom_.boolean(v); }
    bool number_integer(typename J::number_integer_t v) override { return dom_.number_integer(v); }
    bool number_unsigned(typename J::number_unsigned_t v) override { return dom_.number_unsigned(v); }
    bool number_float(typename J::number_float_t v, const typename J::string_t& s) override { return dom_.number_float(v, s); }
    bool string(typename J::string_t& v) override { return dom_.string(v); }
    bool binary(typename J::binary_t& v) override { return dom_.binary(v); }
    bool start_object(std::size_t n) override { return enter() && dom_.start_object(n); }
    bool key(typename J::string_t& v) override { return dom_.key(v); }
    bool end_object() override { return leave() && dom_.end_object(); }
    bool start_array(std::size_t n) override { return enter() && dom_.start_array(n); }
    bool end_array() override { return leave() && dom_.end_array(); }
    bool parse_error(std::size_t p, const std::string& t, const nlohmann::detail::exception& e) override
    {
        return dom_.parse_error(p, t, e);
    }

private:
    bool enter() { return ++depth_ <= maxDepth; }
    bool leave()
    {
        --depth_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<J> dom_;
    int depth_ = 0;
};

template <typename J>
J parseLimited(std::string_view text)
{
    J result;
    LimitedBuilder<J> builder(result);
    if (!J::sax_parse(text.begin(), text.end(), &builder)) return J(J::value_t::discarded);
    return result;
}

std::string_view viewOf(const QByteArray& text) { return {text.constData(), size_t(text.size())}; }

}  // namespace

nlohmann::ordered_json parse(std::string_view text) { return parseLimited<nlohmann::ordered_json>(text); }

nlohmann::ordered_json parse(const QByteArray& text) { return parse(viewOf(text)); }

nlohmann::json parsePlain(std::string_view text) { return parseLimited<nlohmann::json>(text); }

nlohmann::json parsePlain(const QByteArray& text) { return parsePlain(viewOf(text)); }

}  // namespace JsonReader

/*
 * Fetches the version history over HTTP and parses it into notes. fetch passes the blocking
 * buscarHistorico to Background::run and awaits its result, so the calling coroutine is suspended
 * during the request. buscarHistorico is static and uses no instance state.
 */
#include "modules/release_notes/release_notes_controller.h"

#include "shared/api/api.h"
#include "shared/api/http_client.h"
#include "shared/api/service_urls.h"
#include "shared/classes/background.h"
#include "utilvano/utils/json_reader.h"

std::vector<ReleaseNote> ReleaseNotesController::buscarHistorico()
{
    try {
        Api address;
        address.baseUrl = ServiceUrls::historicoVersoesApiUrl();
        HttpRequest request;
        request.url = address.requestUrl(kPath);
        const HttpResponse response = HttpClient::send(request);
        if (response.status != 200) return {};
        const auto body = JsonReader::parse(response.body);
        std::vector<ReleaseNote> notes;
        if (body.is_null()) return notes;
        if (!body.is_array()) return {};
        // One malformed note throws out of the loop, and the handler below then discards the notes
        // already read.
        for (const auto& element : body) notes.push_back(ReleaseNote::fromJson(element));
        return notes;
    } catch (const std::exception&) {
        return {};
    }
}

QCoro::Task<std::vector<ReleaseNote>> ReleaseNotesController::fetch()
{
    QCoro::Task<std::vector<ReleaseNote>> busca = Background::run(&ReleaseNotesController::buscarHistorico);
    std::vector<ReleaseNote> notes = co_await std::move(busca);
    co_return notes;
}

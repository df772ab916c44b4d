#include "modules/release_notes/release_notes_controller.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "shared/api/api.h"
#include "shared/api/http_client.h"
#include "shared/api/service_urls.h"

std::vector<ReleaseNote> ReleaseNotesController::buscarHistorico()
{
    try {
        Api address;
        address.baseUrl = ServiceUrls::historicoVersoesApiUrl();
        HttpRequest request;
        request.url = address.requestUrl(kPath);
        const HttpResponse response = HttpClient::send(request);
        if (response.status != 200) return {};
        const auto body = nlohmann::ordered_json::parse(response.body.toStdString());
        std::vector<ReleaseNote> notes;
        if (body.is_null()) return notes;
        if (!body.is_array()) return {};
        for (const auto& element : body) notes.push_back(ReleaseNote::fromJson(element));
        return notes;
    } catch (const std::exception&) {
        return {};
    }
}

QCoro::Task<std::vector<ReleaseNote>> ReleaseNotesController::fetch()
{
    QFuture<std::vector<ReleaseNote>> futuro = QtConcurrent::run(&ReleaseNotesController::buscarHistorico);
    auto notes = co_await futuro;
    co_return notes;
}

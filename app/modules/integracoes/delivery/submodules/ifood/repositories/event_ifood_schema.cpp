/*
 * Describes the event_ifood table and its lookup index. The event columns accept null because the
 * repository fills them from differing sources: createPlaced, for example, sets neither id_poll
 * nor id_dispute.
 */
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& eventIFoodTable()
{
    // Built once, on the first call; the returned reference outlives its callers.
    static const schema::Table table{
        "event_ifood",
        schema::withBase(
            "event_ifood",
            {
                {"id_poll", "TEXT", {}},
                {"id_order", "TEXT", {}},
                {"polling_event_type", "TEXT", {}},
                {"id_dispute", "TEXT", {}},
                {"metadata", "TEXT", {}},
            }
        ),
        {},
        // The dispute actions read an order's newest event of one kind.
        {QStringLiteral("CREATE INDEX idx_event_ifood_id_order_polling_event_type ON event_ifood (id_order, polling_event_type)")},
        {}};
    return table;
}

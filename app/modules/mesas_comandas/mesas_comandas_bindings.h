#pragma once

class Injector;

// Binds the grid service (IMesaComandaService) over what the root module binds, unless bound
// already: the sale screen's bill closing and the tables-and-tabs screens share it.
void bindMesaComandaService(Injector& injector);

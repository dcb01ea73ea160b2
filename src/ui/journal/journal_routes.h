#pragma once

class RouteTable;

/// Adds the scan journal page to the station's route table.
void addJournalRoutes(RouteTable &routes);

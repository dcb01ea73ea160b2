#pragma once

class RouteTable;
class Station;

/// Adds the scan journal page to the station's route table.
void addJournalRoutes(RouteTable &routes, Station &station);

#pragma once

class RouteTable;
class Station;

/// Adds the label-text pages to the station's route table.
void addLabelsCreatorRoutes(RouteTable &routes, Station &station);

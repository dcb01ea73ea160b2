#pragma once

class RouteTable;

/// Adds the label-text pages to the station's route table.
void addLabelsCreatorRoutes(RouteTable &routes);

#pragma once
// The files the game cannot run without: started from a folder that does
// not hold its data set, the player gets a blank window and a blue void.
#include <string>
#include <vector>

// The names of the files among the level and the interface pictures that
// are not in the current folder's data set; empty when all are there.
std::vector<std::string> MissingDataFiles();

// The message for a folder without the data set: the folder searched, what
// is missing and how to start the game.
std::string MissingDataMessage(const std::string& folder, const std::vector<std::string>& missing);

// load.cpp: a stage pair read through the game's own readers into the game's stage tables,
// with its collision geometry derived by the game's own code, for check and map.
#include "stage_tool.h"

#include <simulation/simulation.h>

#include <filesystem>

// The pair being read; large, so kept out of the stack. Only LoadStageForTool uses them.
static BlockFileData toolBlockFile;
static PlacementFileData toolPlacementFile;

std::string DirectoryOf(const std::string& path)
{
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "./" : parent + "/";
}

std::string NameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

bool LoadStageForTool(const std::string& blockPath, const std::string& placementPath, std::string* refusal)
{
    char fault[kFileFaultSize];
    if (!ReadBlockFile(DirectoryOf(blockPath).c_str(), NameOf(blockPath).c_str(), &toolBlockFile, fault,
                       sizeof fault) ||
        !ReadPlacementFile(DirectoryOf(placementPath).c_str(), NameOf(placementPath).c_str(), &toolPlacementFile, fault,
                           sizeof fault)) {
        *refusal = fault;
        return false;
    }
    TakeBlockFile(toolBlockFile);
    TakePlacementFile(toolPlacementFile);
    // The collision geometry (the world mesh needs a device, and no finding depends on it).
    BuildCollisionTables();
    return true;
}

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

void TextureFolders(const std::string& directory, std::string* root, std::string* folder)
{
    std::error_code error;
    std::filesystem::path stage = std::filesystem::weakly_canonical(std::filesystem::absolute(directory, error), error);
    if (error) {
        *root = *folder = directory;
        return;
    }
    if (stage.filename().empty()) {
        stage = stage.parent_path();
    }
    *folder = stage.string();
    if (folder->empty() || folder->back() != '/') {
        *folder += "/";
    }
    const std::filesystem::path parent = stage.parent_path();
    *root = parent.string();
    if (root->empty() || root->back() != '/') {
        *root += "/";
    }
}

bool LoadStageForTool(const std::string& blockPath, const std::string& placementPath, std::string* refusal,
                      std::string* startFault)
{
    char fault[kFileFaultSize];
    // Each file from its own folder, opened as the game opens its stage files.
    const std::string blockDirectory = DirectoryOf(blockPath);
    const std::string placementDirectory = DirectoryOf(placementPath);
    if (!ReadBlockFile(blockDirectory.c_str(), blockDirectory.c_str(), NameOf(blockPath).c_str(), &toolBlockFile, fault,
                       sizeof fault) ||
        !ReadPlacementFile(placementDirectory.c_str(), placementDirectory.c_str(), NameOf(placementPath).c_str(),
                           &toolPlacementFile, fault, sizeof fault)) {
        *refusal = fault;
        return false;
    }
    startFault->clear();
    if (!CheckPlayerStart(toolPlacementFile, placementDirectory.c_str(), NameOf(placementPath).c_str(), fault,
                          sizeof fault)) {
        *startFault = fault;
    }
    TakeBlockFile(toolBlockFile);
    TakePlacementFile(toolPlacementFile);
    // The collision geometry (the world mesh needs a device, and no finding depends on it).
    BuildCollisionTables();
    return true;
}

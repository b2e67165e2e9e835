// Checks the direction of includes between the folders of src/ against the layer list.
//
// check_layers SRC_DIR LAYER_FILE
//
// Every file under SRC_DIR may include headers of its own layer and of the layers listed before
// it. An include that goes up the order fails unless the layer file allows that exact include of
// that exact file; an allowance that no longer matches an include fails too, so the list stays
// the true list. Two units (a header with its source) in different layers that include each
// other fail even when allowed, and so does any loop of headers including headers. Each failure
// is one line naming the file, the line and the edge; the exit code is the number of failures,
// capped at 1.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include
    {
    std::string file;     // relative to src/
    int line = 0;
    std::string target;   // relative to src/
    };

struct Layers
    {
    std::vector<std::string> order;                     // lowest first; entries may be sub-folders
    std::set<std::pair<std::string, std::string>> allowed;  // (file, included header)
    std::vector<std::string> errors;
    };

Layers ReadLayers(const fs::path& path)
    {
    Layers layers;
    std::ifstream in(path);
    if (!in)
        layers.errors.push_back(path.string() + ": cannot be read");
    std::string text;
    int number = 0;
    while (std::getline(in, text))
        {
        number++;
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "allow")
            {
            std::string from, arrow, to, reason;
            words >> from >> arrow >> to;
            std::getline(words, reason);
            if (from.empty() || arrow != "->" || to.empty() || reason.find_first_not_of(" \t") == std::string::npos)
                layers.errors.push_back(path.string() + ":" + std::to_string(number) +
                                        ": an allowance is 'allow FILE -> HEADER reason'");
            else
                layers.allowed.emplace(from, to);
            }
        else
            layers.order.push_back(first);
        }
    return layers;
    }

/** The position in the order of the deepest listed folder holding the path, or -1. */
int LayerOf(const Layers& layers, const std::string& path)
    {
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < layers.order.size(); i++)
        {
        const std::string& folder = layers.order[i];
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/' && folder.size() > bestLength)
            {
            best = int(i);
            bestLength = folder.size();
            }
        }
    return best;
    }

std::string Unit(const std::string& path)
    {
    return path.substr(0, path.rfind('.'));
    }

bool IsHeader(const std::string& path)
    {
    return path.ends_with(".h") || path.ends_with(".inc");
    }

std::vector<Include> ReadIncludes(const fs::path& src)
    {
    static const std::regex KInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> includes;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry: fs::recursive_directory_iterator(src))
        if (entry.is_regular_file() && (IsHeader(entry.path().string()) || entry.path().extension() == ".cpp"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& path: files)
        {
        const std::string file = path.lexically_relative(src).generic_string();
        std::ifstream in(path);
        std::string text;
        int number = 0;
        std::smatch match;
        while (std::getline(in, text))
            {
            number++;
            if (!std::regex_search(text, match, KInclude))
                continue;
            std::string target = match[1];
            // A name that is not under src/ is taken as relative to the including file.
            if (!fs::exists(src / target) && fs::exists(path.parent_path() / target))
                target = (path.parent_path() / target).lexically_normal().lexically_relative(src).generic_string();
            includes.push_back({file, number, target});
            }
        }
    return includes;
    }

void CheckFoldersListed(const fs::path& src, Layers& layers)
    {
    for (const fs::directory_entry& entry: fs::directory_iterator(src))
        if (entry.is_directory())
            {
            const std::string folder = entry.path().filename().string();
            if (std::find(layers.order.begin(), layers.order.end(), folder) == layers.order.end())
                layers.errors.push_back("src/" + folder + ": folder has no place in the layer list");
            }
    }

void CheckDirections(const std::vector<Include>& includes, Layers& layers)
    {
    std::set<std::pair<std::string, std::string>> used;
    for (const Include& include: includes)
        {
        const int from = LayerOf(layers, include.file);
        const int to = LayerOf(layers, include.target);
        const std::string where = "src/" + include.file + ":" + std::to_string(include.line) + ": ";
        if (from < 0 || to < 0)
            {
            layers.errors.push_back(where + "includes " + include.target + " from a folder with no layer");
            continue;
            }
        if (to <= from)
            continue;
        const std::pair<std::string, std::string> edge(include.file, include.target);
        if (layers.allowed.count(edge))
            {
            used.insert(edge);
            continue;
            }
        layers.errors.push_back(where + layers.order[from] + " -> " + layers.order[to] + " goes up the layers (" +
                                include.target + ")");
        }
    for (const auto& edge: layers.allowed)
        if (!used.count(edge))
            layers.errors.push_back("allowance " + edge.first + " -> " + edge.second + " matches no upward include");
    }

/** Units in different layers that include each other: one of them has to give way. */
void CheckPairs(const std::vector<Include>& includes, Layers& layers)
    {
    std::map<std::pair<std::string, std::string>, const Include*> unitEdges;
    for (const Include& include: includes)
        {
        const std::string from = Unit(include.file), to = Unit(include.target);
        if (from != to && LayerOf(layers, include.file) != LayerOf(layers, include.target))
            unitEdges.emplace(std::make_pair(from, to), &include);
        }
    for (const auto& [edge, include]: unitEdges)
        {
        auto back = unitEdges.find({edge.second, edge.first});
        if (back != unitEdges.end() && edge.first < edge.second)
            layers.errors.push_back("src/" + include->file + ":" + std::to_string(include->line) + ": " + edge.first +
                                    " and " + edge.second + " include each other (also src/" + back->second->file +
                                    ":" + std::to_string(back->second->line) + ")");
        }
    }

void CheckHeaderLoops(const std::vector<Include>& includes, Layers& layers)
    {
    std::map<std::string, std::vector<const Include*>> graph;
    for (const Include& include: includes)
        if (IsHeader(include.file) && IsHeader(include.target))
            graph[include.file].push_back(&include);
    std::map<std::string, int> state;   // 1 on the path, 2 done
    std::vector<const Include*> path;
    auto visit = [&](auto&& self, const std::string& header) -> void
        {
        state[header] = 1;
        for (const Include* include: graph[header])
            {
            path.push_back(include);
            if (state[include->target] == 1)
                {
                std::string loop;
                for (auto it = std::find_if(path.begin(), path.end(),
                                            [&](const Include* i) { return i->file == include->target; });
                     it != path.end(); ++it)
                    loop += (*it)->file + " -> ";
                layers.errors.push_back("src/" + include->file + ":" + std::to_string(include->line) +
                                        ": headers include each other: " + loop + include->target);
                }
            else if (state[include->target] == 0)
                self(self, include->target);
            path.pop_back();
            }
        state[header] = 2;
        };
    for (const auto& [header, edges]: graph)
        if (state[header] == 0)
            visit(visit, header);
    }

} // namespace

int main(int argc, char** argv)
    {
    if (argc != 3)
        {
        std::cerr << "usage: check_layers SRC_DIR LAYER_FILE\n";
        return 2;
        }
    const fs::path src = fs::path(argv[1]).lexically_normal();
    Layers layers = ReadLayers(argv[2]);
    CheckFoldersListed(src, layers);
    const std::vector<Include> includes = ReadIncludes(src);
    CheckDirections(includes, layers);
    CheckPairs(includes, layers);
    CheckHeaderLoops(includes, layers);
    for (const std::string& error: layers.errors)
        std::cout << error << '\n';
    std::cout << includes.size() << " includes read, " << layers.errors.size() << " faults\n";
    return layers.errors.empty() ? 0 : 1;
    }

// Checks the direction of includes between the folders of src/ against the layer list.
//
// check_layers SRC_DIR LAYER_FILE
//
// Every file under SRC_DIR may include headers of its own layer and of the layers listed before
// it. An include that goes up the order fails unless the layer file allows that exact include of
// that exact file; an allowance that no longer matches an include fails too, so the list stays
// the true list. Units (a header with its source) of different folders that include each other,
// directly or round a loop, fail even when allowed, and so does any loop of headers including
// headers. Each failure is one line naming the files, the lines and the edges; the exit code is 1
// when any failure is found.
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

std::string FolderOf(const std::string& unit)
    {
    const size_t slash = unit.rfind('/');
    return slash == std::string::npos ? std::string() : unit.substr(0, slash);
    }

/**
Knots: units (a header with its source) that reach each other through includes, directly or round
a loop, and lie in more than one folder. A folder's units may knot among themselves; across folders
one of them has to give way. Each knot is one failure naming its units and the includes that tie
them.
*/
void CheckKnots(const std::vector<Include>& includes, Layers& layers)
    {
    std::map<std::string, std::vector<const Include*>> graph;
    for (const Include& include: includes)
        if (Unit(include.file) != Unit(include.target))
            {
            graph[Unit(include.file)].push_back(&include);
            graph.try_emplace(Unit(include.target));
            }
    // Tarjan's strongly connected components, with an explicit stack: the graph has thousands of units.
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> knots;
    int next = 0;
    for (const auto& [root, rootEdges]: graph)
        {
        if (index.count(root))
            continue;
        std::vector<std::pair<std::string, size_t>> work{{root, 0}};
        index[root] = low[root] = next++;
        stack.push_back(root);
        onStack.insert(root);
        while (!work.empty())
            {
            auto& [unit, edge] = work.back();
            const std::vector<const Include*>& edges = graph[unit];
            if (edge < edges.size())
                {
                const std::string target = Unit(edges[edge++]->target);
                if (!index.count(target))
                    {
                    index[target] = low[target] = next++;
                    stack.push_back(target);
                    onStack.insert(target);
                    work.emplace_back(target, 0);
                    }
                else if (onStack.count(target))
                    low[unit] = std::min(low[unit], index[target]);
                continue;
                }
            const std::string done = unit;
            work.pop_back();
            if (!work.empty())
                low[work.back().first] = std::min(low[work.back().first], low[done]);
            if (low[done] != index[done])
                continue;
            std::vector<std::string> component;
            std::string member;
            do
                {
                member = stack.back();
                stack.pop_back();
                onStack.erase(member);
                component.push_back(member);
                }
            while (member != done);
            if (component.size() > 1)
                knots.push_back(std::move(component));
            }
        }
    for (std::vector<std::string>& knot: knots)
        {
        std::sort(knot.begin(), knot.end());
        std::set<std::string> folders;
        for (const std::string& unit: knot)
            folders.insert(FolderOf(unit));
        if (folders.size() < 2)
            continue;
        const std::set<std::string> members(knot.begin(), knot.end());
        std::string text = "a knot of " + std::to_string(knot.size()) + " units crosses folders:";
        for (const std::string& unit: knot)
            text += " " + unit;
        text += "; tied by";
        for (const std::string& unit: knot)
            for (const Include* include: graph[unit])
                if (members.count(Unit(include->target)))
                    text += " src/" + include->file + ":" + std::to_string(include->line) + " -> " + include->target + ",";
        text.pop_back();
        layers.errors.push_back(text);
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
    CheckKnots(includes, layers);
    CheckHeaderLoops(includes, layers);
    for (const std::string& error: layers.errors)
        std::cout << error << '\n';
    std::cout << includes.size() << " includes read, " << layers.errors.size() << " faults\n";
    return layers.errors.empty() ? 0 : 1;
    }

// The settings of vorlan-node: --profile FILE loads a profile's settings file before the modules run.
#include "config/config.h"
#include "node_registry.h"

namespace
{

// Runs before the other setup steps, so that the port and every other setting come from
// the file. Without --profile the settings keep their built-in values.
const NodeSetupRegistration kProfile{-100, [](NodeContext& node)
                                     {
                                         if (node.options.profile.empty())
                                             return;
                                         Config* config = Config::GetInstance();
                                         if (!config->Load(node.options.profile))
                                         {
                                             node.Error("cannot load the settings file " +
                                                        node.options.profile);
                                             return;
                                         }
                                         node.defaultPort = config->GetNetworkDefaultPort();
                                     }};

} // namespace

/*
 * Registers two command-line tools, base64-encode and base64-decode, which differ only in the
 * ConversionType they pass to Run. Run fills a ConversionRequest from the first positional
 * argument and the "o" option and adds a progress hook tied to the source file. It then hands the
 * request to ExecuteConversion, as the conversion dialog does, and turns a Done status into exit
 * code 0 and any other status into 1.
 */
#include "base64/Base64.h"
#include "base64/Conversion.h"
#include "core/AppState.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "core/ViewerSettings.h"

namespace kolbran {

namespace {

const ToolSyntax kEncodeSyntax{{{"FILE", "the file to encode"}}, OutputOptions()};
const ToolSyntax kDecodeSyntax{{{"FILE", "the BASE64 text to decode"}}, OutputOptions()};

// Run as the conversion dialog runs it.
int Run(ToolContext& context, const ToolArguments& a, ConversionType type)
{
    const QString file = a.Positional(0);
    QString output = a.Value("o");
    ConversionRequest request;
    request.type = type;
    request.source = file;
    // With no -o value the output name is derived from the source. For encoding, the name also
    // depends on whether debug flag 2 of the settings equals 1.
    if (output.isEmpty())
        output = type == ConversionType::EncodeBase64
                     ? DefaultEncodeName(file, IsDebugFlag(context.state.settings, 2) == 1)
                     : DefaultDecodeName(file);
    request.output = output;
    ConversionHooks hooks;
    hooks.progress = ToolProgressHook(context, file);
    return ExecuteConversion(context.state, request, hooks).status == ConversionStatus::Done ? 0
                                                                                             : 1;
}

}  // namespace

void RegisterBase64ToolCommands(ToolRegistry& registry)
{
    registry.Add(
        "base64-encode", "writes the BASE64 text of FILE", kEncodeSyntax,
        [](ToolContext& c, const ToolArguments& a) {
            return Run(c, a, ConversionType::EncodeBase64);
        },
        false);
    registry.Add(
        "base64-decode", "decodes BASE64 text", kDecodeSyntax,
        [](ToolContext& c, const ToolArguments& a) {
            return Run(c, a, ConversionType::DecodeBase64);
        },
        false);
}

}  // namespace kolbran

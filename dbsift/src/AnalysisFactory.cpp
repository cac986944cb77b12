// Creates an analysis by its type number.
#include "dbsift/analysisBridge.h"

namespace dbsift {

// Returns nullptr for a type it does not know; otherwise the new analysis already carries the ROM
// type, Android version and options given.
AnalysisPtr AnalysisFactory::CreateAnalysisObj(int type, int androidRomType, double androidVersion,
                                               const AnalysisOptions &options) {
    std::shared_ptr<AnalysisBridge> analysis;
    switch (type) {
    case kAnalysisCalls: analysis = std::make_shared<CallAnalysis>(); break;
    case kAnalysisContacts: analysis = std::make_shared<ContactAnalysis>(); break;
    case kAnalysisMessages: analysis = std::make_shared<MessageAnalysis>(); break;
    case kAnalysisWhatsapp: analysis = std::make_shared<WhatsappAnalysis>(); break;
    default: return nullptr;
    }
    // Set on the shared base so each of the four analyses is configured the same way before use.
    analysis->setAndroidRomType(androidRomType);
    analysis->setAndroidVersion(androidVersion);
    analysis->setOptions(options);
    return analysis;
}

}  // namespace dbsift

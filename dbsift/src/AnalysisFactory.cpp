// Creates an analysis by its type number.
#include "dbsift/analysisBridge.h"

namespace dbsift {

AnalysisPtr AnalysisFactory::CreateAnalysisObj(int type, int androidRomType, double androidVersion) {
    AnalysisPtr analysis;
    switch (type) {
    case kAnalysisCalls: analysis = std::make_shared<CallAnalysis>(); break;
    case kAnalysisContacts: analysis = std::make_shared<ContactAnalysis>(); break;
    case kAnalysisMessages: analysis = std::make_shared<MessageAnalysis>(); break;
    case kAnalysisWhatsapp: analysis = std::make_shared<WhatsappAnalysis>(); break;
    default: return nullptr;
    }
    analysis->setAndroidRomType(androidRomType);
    analysis->setAndroidVersion(androidVersion);
    return analysis;
}

}  // namespace dbsift

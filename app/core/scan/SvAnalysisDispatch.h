#ifndef SV_ANALYSISDISPATCH_H
#define SV_ANALYSISDISPATCH_H

/* Analyses report their begin and end on the main queue; the carver they
 * use writes its diagnostics into the application log. */
class SvAnalysisDispatch {
public:
    static void useMainQueue();
    static void routeCarverTraceToLog();
};

#endif

#ifndef SV_ANALYSISDISPATCH_H
#define SV_ANALYSISDISPATCH_H

/* Analyses report their begin and end on the main queue. */
class SvAnalysisDispatch {
public:
    static void useMainQueue();
};

#endif

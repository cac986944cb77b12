# Started by the computer with "am start": asks the service to make sure the
# agent runs (a foreground service from Android 8 on), then goes away.
.class public Lcom/java/service/MainActivity;
.super Landroid/app/Activity;

.method public constructor <init>()V
    .locals 0
    invoke-direct {p0}, Landroid/app/Activity;-><init>()V
    return-void
.end method

.method protected onCreate(Landroid/os/Bundle;)V
    .locals 3
    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V

    new-instance v0, Landroid/content/Intent;
    const-class v1, Lcom/java/service/AgentService;
    invoke-direct {v0, p0, v1}, Landroid/content/Intent;-><init>(Landroid/content/Context;Ljava/lang/Class;)V

    sget v1, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v2, 0x1a
    if-lt v1, v2, :before_oreo
    invoke-virtual {p0, v0}, Lcom/java/service/MainActivity;->startForegroundService(Landroid/content/Intent;)Landroid/content/ComponentName;
    goto :started

    :before_oreo
    invoke-virtual {p0, v0}, Lcom/java/service/MainActivity;->startService(Landroid/content/Intent;)Landroid/content/ComponentName;

    :started
    invoke-virtual {p0}, Lcom/java/service/MainActivity;->finish()V
    return-void
.end method
